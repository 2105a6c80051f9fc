/*
 * Serves every request on the app scheme. handle_request answers addresses outside the app origin
 * with 404, sends paths under /__ipc/ to handle_ipc, and serves every other path from the embedded
 * resources, adding the content security policy to HTML pages. An IPC call is first checked for
 * its sending page and POST method. It is then packed into a pending_call that holds a reference
 * on the WebKit request, and any body is read asynchronously by a heap-allocated body_reader
 * before dispatch hands the call to the router. Every answer goes out through finish, and
 * finish_ipc may replace a large successful body with a one-time loopback address from the
 * handoff_server shared in scheme_context.
 */
#include "webkit_scheme.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <memory>
#include <string>

#include "../json.hpp"
#include "../resources.hpp"
#include "g_object_ptr.hpp"
#include "handoff_server.hpp"

namespace rq {
namespace {

// Paths that start with this are IPC calls, and the rest of the path becomes the command name, so
// /__ipc/layout_view runs the command layout_view.
constexpr std::string_view ipc_prefix = "/__ipc/";

// The page may run only our own scripts and connect only to our own origin; images and fonts may
// also come from data URLs (pictures live in the project as data URLs).
// Large answers come from the loopback server's one port (see handoff_server.hpp).
std::string content_security_policy(std::optional<uint16_t> handoff_port) {
    std::string connect = "'self'";
    if (handoff_port) connect += " ws://127.0.0.1:" + std::to_string(*handoff_port);
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
           "font-src 'self' data:; connect-src " + connect + "; media-src 'self' data:; object-src 'none'; "
           "frame-src 'none'; base-uri 'none'; form-action 'none'";
}

// A call whose request carries this header accepts, for an answer of at least `handoff_min_size` bytes, a
// one-time loopback address of the body instead of the body: {"url": string, "type": the body's type}.
constexpr const char* handoff_header = "X-Reelquill-Handoff";
// The content type of a handoff answer, which tells the page to read the url field rather than
// treat the body as the result.
constexpr const char* handoff_type = "application/vnd.reelquill.handoff+json";
// 1 << 20 is 1,048,576 bytes: an answer of exactly that size can be handed off, while one byte
// less always goes through the scheme.
constexpr size_t handoff_min_size = 1 << 20;

// Shared by every request of the scheme and freed by the destroy function given in
// register_app_scheme. view is read through on each call, so the sender check sees whatever view
// the pointer holds at that moment.
struct scheme_context {
    const ipc_router* router;
    WebKitWebView* const* view;
    // One handoff server per registered context, built with the app origin; its port also goes
    // into the policy of served pages.
    handoff_server handoff{app_origin};
};

// Builds the WebKit response without copying the body: the string moves into a heap string whose
// lifetime the GBytes controls. Every response is marked no-store, and the policy header is added
// only when policy is non-empty, which handle_request arranges for HTML pages only.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
            const std::string& policy = {}) {
    // The response stream reads the string in place; the GBytes owns it.
    auto* owned = new std::string(std::move(body));
    // The free function deletes the heap string when the last reference to the bytes goes, which
    // can be after this function returns while WebKit still reads the stream.
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               +[](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The length is taken before our reference is dropped; the memory stream holds its own
    // reference to the bytes.
    gsize length = g_bytes_get_size(bytes);
    g_bytes_unref(bytes);

    g_object_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Hands an answer off only when all of these hold: a handoff server is given, the status is 200,
// the body has at least handoff_min_size bytes, the request's handoff header is exactly 1, and
// offer returns a URL. Errors sent from inside this file pass no server, so they always go through
// the scheme. Example: a 5 MB answer of type application/octet-stream becomes
// {"url":"…","type":"application/octet-stream"} when the offer succeeds.
void finish_ipc(WebKitURISchemeRequest* request, ipc_response answer, handoff_server* handoff = nullptr) {
    if (handoff && answer.status == 200 && answer.body.size() >= handoff_min_size) {
        SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
        const char* accepts = asked ? soup_message_headers_get_one(asked, handoff_header) : nullptr;
        // Only the exact value 1 opts in; a header of true or 0 leaves the answer on the scheme.
        if (accepts && std::strcmp(accepts, "1") == 0) {
            // The body moves only when the server takes it; otherwise it goes through the scheme as before.
            if (auto url = handoff->offer(answer.body)) {
                return finish(request, 200, handoff_type,
                              "{\"url\":" + json::quote(*url) + ",\"type\":" + json::quote(answer.content_type) + "}");
            }
        }
    }
    finish(request, answer.status, answer.content_type, std::move(answer.body));
}

// The query is kept encoded by g_uri_parse and then decoded name by name by g_uri_parse_params.
// The hash table holds one value per name, so at most one value per name reaches the map. A URI
// that glib cannot parse, or one without a query, yields an empty map.
std::map<std::string, std::string> decode_query(const char* uri) {
    std::map<std::string, std::string> out;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr);
    if (!parsed) return out;
    const char* query = g_uri_get_query(parsed);
    if (query) {
        GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
        if (params) {
            GHashTableIter it;
            gpointer key, value;
            g_hash_table_iter_init(&it, params);
            while (g_hash_table_iter_next(&it, &key, &value))
                out.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
            g_hash_table_unref(params);
        }
    }
    g_uri_unref(parsed);
    return out;
}

// A call counts as coming from the app page only if WebKit names a sending view, that view is the
// registered one, and the view's current address lies inside the app origin. A view that has
// navigated elsewhere is refused.
bool from_app_page(WebKitURISchemeRequest* request, WebKitWebView* app_view) {
    WebKitWebView* sender = webkit_uri_scheme_request_get_web_view(request);
    return sender && sender == app_view && is_app_address(webkit_web_view_get_uri(sender));
}

// Everything a call needs after handle_ipc returns. It owns one reference on the WebKit request,
// so the request outlives the asynchronous body read.
struct pending_call {
    g_object_ptr<WebKitURISchemeRequest> request;
    const ipc_router* router;
    handoff_server* handoff;
    ipc_request call;
};

// The extra g_object_ref gives the shared_ptr its own reference, and pending's reference goes when
// pending is destroyed at the end of this function. The router may call the responder later, so
// the request stays alive until the last copy of the responder is gone.
void dispatch(std::unique_ptr<pending_call> pending) {
    // The responder keeps the WebKit request alive until the answer is sent.
    auto request = std::shared_ptr<WebKitURISchemeRequest>(
        static_cast<WebKitURISchemeRequest*>(g_object_ref(pending->request.get())), g_object_unref);
    pending->router->dispatch(std::move(pending->call), [request, handoff = pending->handoff](ipc_response answer) {
        finish_ipc(request.get(), std::move(answer), handoff);
    });
}

// Reads the whole request body in large chunks without blocking the main loop, then dispatches.
struct body_reader {
    // Each read asks for up to 1 MiB, and read_more first makes sure at least that much room lies
    // past the bytes already filled.
    static constexpr size_t chunk = 1 << 20;
    std::unique_ptr<pending_call> pending;
    g_object_ptr<GInputStream> stream;
    size_t filled = 0;

    // Resizes only when room runs short: with 1.5 MiB filled and 2 MiB allocated, the buffer grows
    // to 2.5 MiB. A resize may move the buffer, which is why the watcher's view can move between
    // calls. this is the callback's user data, so the reader must stay alive until on_read runs.
    void read_more() {
        auto& body = pending->call.body;
        if (body.size() < filled + chunk) body.resize(filled + chunk);
        g_input_stream_read_async(stream.get(), body.data() + filled, chunk, G_PRIORITY_DEFAULT, nullptr,
                                  &body_reader::on_read, this);
    }

    // Takes ownership of self only at the two ends, on error or at end of stream, so the reader is
    // deleted exactly then; otherwise it schedules the next read and stays alive. got > 0 extends
    // filled, and got == 0 is end of stream, where the buffer is trimmed to filled before
    // dispatch.
    static void on_read(GObject* source, GAsyncResult* res, gpointer data) {
        auto* self = static_cast<body_reader*>(data);
        GError* raw = nullptr;
        gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), res, &raw);
        if (got < 0) {
            std::unique_ptr<body_reader> done(self);
            g_error_ptr error(raw);
            // A read error answers 400 with glib's message, and the command never runs.
            return finish_ipc(done->pending->request.get(),
                              ipc_response::error(400, std::string("cannot read the request: ") + error->message));
        }
        if (got > 0) {
            self->filled += static_cast<size_t>(got);
            auto& call = self->pending->call;
            // The watcher sees only the filled prefix, never the unused tail of the buffer.
            if (call.watcher) call.watcher->arrived(std::string_view(call.body.data(), self->filled));
            return self->read_more();
        }
        std::unique_ptr<body_reader> done(self);
        done->pending->call.body.resize(done->filled);
        dispatch(std::move(done->pending));
    }
};

// The watcher is made before the first read so that it sees every chunk. The reader takes over the
// body stream and deletes itself when reading ends.
void read_body(std::unique_ptr<pending_call> pending, GInputStream* body) {
    pending->call.watcher = pending->router->body_watcher(pending->call);
    auto* reader = new body_reader{std::move(pending), g_object_ptr<GInputStream>(body), 0};
    reader->read_more();
}

// A call from any other page is rejected with 403, and any method other than POST with 405, before
// anything is allocated. Otherwise the command is the path after /__ipc/ and the query comes from
// the full URI. A request without a body is dispatched at once with an empty body.
void handle_ipc(WebKitURISchemeRequest* request, scheme_context& context, std::string_view path) {
    if (!from_app_page(request, *context.view))
        return finish_ipc(request, ipc_response::error(403, "calls are accepted only from the app's own page"));
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0)
        return finish_ipc(request, ipc_response::error(405, "calls must use POST"));

    auto pending = std::make_unique<pending_call>();
    pending->request.reset(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)));
    pending->router = context.router;
    pending->handoff = &context.handoff;
    pending->call.command = std::string(path.substr(ipc_prefix.size()));
    pending->call.query = decode_query(webkit_uri_scheme_request_get_uri(request));

    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);  // ours to release
    if (!body) return dispatch(std::move(pending));

    read_body(std::move(pending), body);
}

// Addresses outside the app origin get 404, and a failed resource lookup answers 500 with its
// message. The MIME type is copied before the bytes are moved out of served.
void handle_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& context = *static_cast<scheme_context*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_app_address(uri)) return finish(request, 404, "text/plain", "not found");
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path.rfind(ipc_prefix, 0) == 0) return handle_ipc(request, context, path);

    auto served = serve_resource(embedded_resources(), path);
    if (!served) return finish(request, 500, "text/plain", served.error());
    // A prefix test, so text/html; charset=utf-8 also counts as a page and gets the policy.
    bool is_page = served.value().mime.rfind("text/html", 0) == 0;
    std::string mime = served.value().mime;
    finish(request, 200, mime, std::move(served).value().bytes,
           is_page ? content_security_policy(context.handoff.port()) : std::string());
}

}  // namespace

bool is_app_address(const char* uri) {
    if (!uri) return false;
    const size_t length = std::strlen(app_origin);
    return std::strncmp(uri, app_origin, length) == 0 && uri[length] == '/';
}

// The context state lives on the heap until WebKit calls the destroy callback given with the
// registration.
void register_app_scheme(WebKitWebContext* context, const ipc_router& router, WebKitWebView* const* view) {
    auto* state = new scheme_context{&router, view};
    webkit_web_context_register_uri_scheme(context, app_scheme, handle_request, state,
                                           +[](gpointer data) { delete static_cast<scheme_context*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
}

}  // namespace rq
