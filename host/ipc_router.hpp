#pragma once
// Routes IPC calls from the page to named commands. Platform-free: the web view backend turns its
// requests into `ipc_request` and sends the `ipc_response` back, possibly later.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace rq {

// Sees a request's body while it arrives, before the command runs, so the command can start on it early.
struct ipc_body_watcher {
    virtual ~ipc_body_watcher() = default;
    // The body so far (only ever longer than at the call before); it may move between calls.
    virtual void arrived(std::string_view body) = 0;
};

struct ipc_request {
    std::string command;
    std::map<std::string, std::string> query;  // decoded query parameters
    std::string body;                           // JSON text or raw bytes
    std::shared_ptr<ipc_body_watcher> watcher = nullptr;  // the command's watcher of this body, if it has one
};

struct ipc_response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;

    static ipc_response json(std::string body) { return {200, "application/json", std::move(body)}; }
    static ipc_response bytes(std::string body) { return {200, "application/octet-stream", std::move(body)}; }
    static ipc_response text(std::string body) { return {200, "text/plain; charset=utf-8", std::move(body)}; }
    static ipc_response null() { return json("null"); }
    // Errors travel as {"error": text}; the client rejects with that text.
    static ipc_response error(int status, const std::string& message);
};

// Called exactly once per request; may be called after the handler returns.
using ipc_responder = std::function<void(ipc_response)>;
// The handler owns the request, so large bodies can be moved on instead of copied.
using ipc_handler = std::function<void(ipc_request&, ipc_responder)>;

// Makes the watcher of a request's body from its query; null for none.
using ipc_body_watch = std::function<std::shared_ptr<ipc_body_watcher>(const std::map<std::string, std::string>& query)>;

class ipc_router {
public:
    void add(std::string command, ipc_handler handler);
    // The backend shows the command's requests' bodies to the watcher this makes, as they arrive.
    void watch_body(std::string command, ipc_body_watch watch);
    std::shared_ptr<ipc_body_watcher> body_watcher(const ipc_request& request) const;
    // Every request is answered: unknown commands with 404, a throwing handler with 500.
    void dispatch(ipc_request request, const ipc_responder& respond) const;

private:
    std::map<std::string, ipc_handler, std::less<>> m_handlers;
    std::map<std::string, ipc_body_watch, std::less<>> m_watches;
};

}  // namespace rq
