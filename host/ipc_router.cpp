/*
 * Keeps two maps keyed by command name, one of handlers and one of factories for body watchers,
 * and a later registration under the same name replaces the earlier one. dispatch runs the
 * request's handler with a responder that forwards only the first answer, so the caller's
 * responder is called at most once.
 */
#include "ipc_router.hpp"

#include <exception>
#include <memory>

#include "json.hpp"

namespace rq {

ipc_response ipc_response::error(int status, const std::string& message) {
    return {status, "application/json", "{\"error\":" + json::quote(message) + "}"};
}

void ipc_router::add(std::string command, ipc_handler handler) {
    m_handlers.insert_or_assign(std::move(command), std::move(handler));
}

void ipc_router::watch_body(std::string command, ipc_body_watch watch) {
    m_watches.insert_or_assign(std::move(command), std::move(watch));
}

std::shared_ptr<ipc_body_watcher> ipc_router::body_watcher(const ipc_request& request) const {
    auto found = m_watches.find(request.command);
    // A command with no registered factory gets null without the query being looked at; a factory
    // may also return null.
    return found == m_watches.end() ? nullptr : found->second(request.query);
}

void ipc_router::dispatch(ipc_request request, const ipc_responder& respond) const {
    auto found = m_handlers.find(request.command);
    if (found == m_handlers.end()) {
        respond(ipc_response::error(404, "unknown command '" + request.command + "'"));
        return;
    }
    // Guards the one-answer rule when a handler throws after it already answered.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared, so every copy of once that a handler keeps sees the same state. Any
    // later answer is dropped, including the 500 that follows a throw after the handler has
    // already answered.
    ipc_responder once = [respond, answered](ipc_response response) {
        if (*answered) return;
        *answered = true;
        respond(std::move(response));
    };
    try {
        found->second(request, once);
    } catch (const std::exception& e) {
        once(ipc_response::error(500, std::string("internal error: ") + e.what()));
    } catch (...) {
        once(ipc_response::error(500, "internal error"));
    }
}

}  // namespace rq
