#include "handoff_server.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace rq {
namespace {

constexpr guint keep_seconds = 120;          // a body the page never took (it crashed, it navigated) is dropped then
constexpr size_t websocket_chunk = 1 << 20;  // WebKit hands each message to the page whole, in one event
constexpr int in_flight = 8;                 // messages queued ahead of the page's acknowledgements

bool same_token(std::string_view offered, std::string_view asked) {
    if (offered.size() != asked.size()) return false;
    unsigned char differ = 0;
    for (size_t i = 0; i < offered.size(); ++i) differ |= static_cast<unsigned char>(offered[i] ^ asked[i]);
    return differ == 0;
}

std::optional<std::string> random_token() {
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<size_t>(got);
    }
    std::string token;
    token.reserve(2 * sizeof bytes);
    for (unsigned char byte : bytes) {
        static constexpr char hex[] = "0123456789abcdef";
        token += hex[byte >> 4];
        token += hex[byte & 15];
    }
    return token;
}

struct expiry {
    handoff_server* server;
    std::string token;
};

}  // namespace

handoff_server::handoff_server(std::string origin) : m_origin(std::move(origin)) {
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this] { run(); });
}

handoff_server::~handoff_server() {
    {
        std::unique_lock lock(m_mutex);
        m_ready_changed.wait(lock, [this] { return m_ready; });
    }
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, +[](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
                          m_loop, nullptr);
    g_source_attach(quit, m_context);
    g_source_unref(quit);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void handoff_server::run() {
    g_main_context_push_thread_default(m_context);
    SoupServer* server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr));
    soup_server_add_handler(
        server, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
            static_cast<handoff_server*>(self)->serve(message, path);
        },
        this, nullptr);
    // Over loopback, compressing each message (permessage-deflate) costs far more time than it saves.
    soup_server_remove_websocket_extension(server, SOUP_TYPE_WEBSOCKET_EXTENSION_DEFLATE);
    soup_server_add_websocket_handler(
        server, nullptr, m_origin.c_str(), nullptr,
        +[](SoupServer*, SoupServerMessage*, const char* path, SoupWebsocketConnection* connection, gpointer self) {
            static_cast<handoff_server*>(self)->stream(connection, path);
        },
        this, nullptr);
    GError* error = nullptr;
    // Loopback only: nothing outside this machine can reach it.
    if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        GSList* uris = soup_server_get_uris(server);
        if (uris) m_port = static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
        std::fprintf(stderr, "reelquill: no loopback server for large answers: %s\n", error->message);
        g_error_free(error);
    }
    {
        std::lock_guard lock(m_mutex);
        m_ready = true;
    }
    m_ready_changed.notify_all();
    if (m_port) g_main_loop_run(m_loop);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_context_pop_thread_default(m_context);
}

std::optional<uint16_t> handoff_server::port() {
    std::unique_lock lock(m_mutex);
    m_ready_changed.wait(lock, [this] { return m_ready; });
    return m_port;
}

std::optional<std::string> handoff_server::offer(std::string& body) {
    auto listening = port();
    if (!listening) return std::nullopt;
    auto token = random_token();
    if (!token) return std::nullopt;
    {
        std::lock_guard lock(m_mutex);
        m_bodies[*token] = std::move(body);
    }
    GSource* timeout = g_timeout_source_new_seconds(keep_seconds);
    g_source_set_callback(timeout, &handoff_server::expire, new expiry{this, *token},
                          +[](gpointer data) { delete static_cast<expiry*>(data); });
    g_source_attach(timeout, m_context);
    g_source_unref(timeout);
    return "ws://127.0.0.1:" + std::to_string(*listening) + "/" + *token;
}

gboolean handoff_server::expire(gpointer data) {
    auto* due = static_cast<expiry*>(data);
    std::lock_guard lock(due->server->m_mutex);
    due->server->m_bodies.erase(due->token);
    return G_SOURCE_REMOVE;
}

std::optional<std::string> handoff_server::take(const char* path) {
    if (!path || path[0] != '/') return std::nullopt;
    std::string_view asked(path + 1);
    std::lock_guard lock(m_mutex);
    // Every offered token is compared in full, in time that does not depend on where the bytes differ, so
    // the answer's timing tells a guesser nothing about a token's prefix.
    auto match = m_bodies.end();
    for (auto it = m_bodies.begin(); it != m_bodies.end(); ++it)
        if (same_token(it->first, asked)) match = it;
    if (match == m_bodies.end()) return std::nullopt;
    std::string body = std::move(match->second);
    m_bodies.erase(match);
    return body;
}

namespace {

// One body on its way: the page asks for the next message after each one it took, so at most `in_flight` of
// them wait in libsoup's queue at once (a copy of the whole body would double the host's memory).
struct outgoing {
    std::string body;
    size_t sent = 0;

    void send_next(SoupWebsocketConnection* connection) {
        if (sent >= body.size()) return;
        size_t size = std::min(websocket_chunk, body.size() - sent);
        soup_websocket_connection_send_binary(connection, body.data() + sent, size);
        sent += size;
    }
};

}  // namespace

void handoff_server::stream(SoupWebsocketConnection* connection, const char* path) {
    auto found = take(path);
    if (!found) return soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, nullptr);
    soup_websocket_connection_set_max_incoming_payload_size(connection, 64);
    auto* state = new outgoing{std::move(*found)};
    // The connection keeps itself, and the body, until it closes; the page closes it once it has every byte.
    g_object_ref(connection);
    g_object_set_data_full(G_OBJECT(connection), "reelquill-outgoing", state,
                           +[](gpointer data) { delete static_cast<outgoing*>(data); });
    g_signal_connect(connection, "message",
                     G_CALLBACK(+[](SoupWebsocketConnection* self, gint, GBytes*, gpointer data) {
                         static_cast<outgoing*>(data)->send_next(self);
                     }),
                     state);
    g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection* closed, gpointer) { g_object_unref(closed); }),
                     nullptr);
    soup_websocket_connection_send_text(connection, std::to_string(state->body.size()).c_str());
    for (int i = 0; i < in_flight; i++) state->send_next(connection);
}

void handoff_server::serve(SoupServerMessage* message, const char*) {
    // A WebSocket's handshake is answered by libsoup (its connection then goes to stream()); nothing else is served.
    if (soup_server_message_get_status(message) == SOUP_STATUS_SWITCHING_PROTOCOLS ||
        soup_message_headers_header_contains(soup_server_message_get_request_headers(message), "Upgrade", "websocket"))
        return;
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
}

}  // namespace rq
