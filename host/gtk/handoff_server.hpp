#pragma once
// Large IPC answers reach the page faster over a loopback WebSocket than through the custom scheme, whose
// responses WebKit reads 8 KB per turn of the host's main loop and hands to the page 8 KB per message. The
// server runs on a thread of its own (the main thread takes no part in the transfer), accepts only the app's
// origin, and streams each body once, to the connection that presents its random token; anything else is
// refused.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <glib.h>
#include <libsoup/soup.h>

namespace rq {

class handoff_server {
public:
    // Starts listening on 127.0.0.1, on a port the system picks, for WebSockets from pages of `origin`.
    explicit handoff_server(std::string origin);
    ~handoff_server();
    handoff_server(const handoff_server&) = delete;
    handoff_server& operator=(const handoff_server&) = delete;

    // The port, once listening; nothing when the server could not start (calls then keep the scheme).
    std::optional<uint16_t> port();

    // Takes `body` (moved from only on success) for one connection to the returned ws:// address, kept for at
    // most a few minutes. The connection gets the body's size as a text message, then the body in binary
    // messages. Nothing when not listening.
    std::optional<std::string> offer(std::string& body);

private:
    void run();
    std::optional<std::string> take(const char* path);
    void serve(SoupServerMessage* message, const char* path);
    void stream(SoupWebsocketConnection* connection, const char* path);
    static gboolean expire(gpointer data);

    std::string m_origin;
    std::mutex m_mutex;
    std::condition_variable m_ready_changed;
    bool m_ready = false;
    std::optional<uint16_t> m_port;
    std::map<std::string, std::string> m_bodies;  // by token
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
};

}  // namespace rq
