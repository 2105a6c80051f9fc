/*
 * Registers layout_view. Its handler moves the request body into shared storage, then uses the
 * platform to parse the export payload and lay out the Standard pages in a background task; a
 * second callback sends the stored answer. os is captured by reference, so it must outlive the
 * router's use of the handler.
 */
#include "layout_commands.hpp"

#include <memory>

#include "export_payload.hpp"
#include "layout/standard_pages.hpp"
#include "layout/standard_view.hpp"

namespace rq {

void register_layout_commands(ipc_router& router, platform& os) {
    router.add("layout_view", [&os](ipc_request& request, ipc_responder respond) {
        // body and answer are shared so both lambdas can hold them after the handler returns. The
        // background task fills answer with a result or an error, and the completion callback
        // moves out whatever the task stored.
        auto body = std::make_shared<std::string>(std::move(request.body));
        auto answer = std::make_shared<ipc_response>();
        os.run_in_background(
            [body, answer] {
                // Nothing may escape the worker thread: running out of memory is answered like any failure.
                try {
                    auto parsed = core::parse_export_payload(std::move(*body));
                    if (!parsed) {
                        *answer = ipc_response::error(400, parsed.error());
                        return;
                    }
                    const auto& payload = parsed.value();
                    *answer = ipc_response::json(
                        core::standard_view_json(core::lay_out_standard(payload.script, payload.pages.standard)));
                } catch (const std::exception& error) {
                    *answer = ipc_response::error(500, std::string("the layout failed: ") + error.what());
                }
            },
            [answer, respond] { respond(std::move(*answer)); });
    });
}

}  // namespace rq
