/*
 * Registers the host commands the interface calls over IPC: launch arguments, file reading and
 * writing, native dialogs, window operations and external links, plus the project, export and
 * layout commands. Each handler parses its arguments and answers 400 itself when they are
 * unusable. Otherwise it answers through its responder: at once, from a dialog callback, or after
 * file work run by in_background. in_background keeps the work's answer in shared storage until
 * the reply callback sends it.
 */
#include "app_commands.hpp"

#include <memory>

#include "export_commands.hpp"
#include "layout_commands.hpp"
#include "file_service.hpp"
#include "json.hpp"
#include "project_commands.hpp"

namespace rq {
namespace {

// Every argument error is a 400 carrying the parser's message.
ipc_response bad_arguments(const std::string& message) { return ipc_response::error(400, message); }

// Parses the JSON arguments of a call, answering 400 itself when they are unusable.
std::optional<json::arguments> parse_or_answer(const ipc_request& request, const ipc_responder& respond) {
    auto parsed = json::arguments::parse(request.body);
    if (!parsed) {
        respond(bad_arguments(parsed.error()));
        // The caller must only return here, because the 400 has already been sent.
        return std::nullopt;
    }
    return std::move(parsed).value();
}

// The one string argument a call needs, or nothing after answering 400 itself.
std::optional<std::string> string_argument_or_answer(const ipc_request& request, const ipc_responder& respond,
                                                     const char* name) {
    auto args = parse_or_answer(request, respond);
    if (!args) return std::nullopt;
    auto value = args->required_string(name);
    if (!value) {
        respond(bad_arguments(value.error()));
        return std::nullopt;
    }
    return std::move(value).value();
}

std::vector<file_filter> to_filters(const std::vector<json::arguments::filter>& in) {
    std::vector<file_filter> out;
    for (const auto& f : in) out.push_back({f.name, f.extensions});
    return out;
}

// Lowercases ASCII only; all other bytes, including UTF-8 sequences, are left unchanged.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Runs blocking file work off the main thread and answers from the main thread.
void in_background(platform& os, std::function<ipc_response()> work, ipc_responder respond) {
    // The work and the reply are separate callbacks sharing this storage: the first fills it and
    // the second moves it out, so they must run in that order.
    auto answer = std::make_shared<ipc_response>();
    os.run_in_background([answer, work = std::move(work)] { *answer = work(); },
                         [answer, respond = std::move(respond)] { respond(std::move(*answer)); });
}

// A failed write answers 500 with the error text; a successful one answers JSON null.
ipc_response write_answer(const result<unit>& written) {
    return written ? ipc_response::null() : ipc_response::error(500, written.error());
}

void add_file_services(ipc_router& router, platform& os) {
    // read_file answers raw bytes and read_text_file answers the same bytes as text; both read in
    // the background and answer 500 on failure.
    router.add("read_file", [&os](ipc_request& request, ipc_responder respond) {
        auto path = string_argument_or_answer(request, respond, "path");
        if (!path) return;
        in_background(os, [path = path.value()] {
            auto bytes = read_file(path);
            return bytes ? ipc_response::bytes(std::move(bytes).value()) : ipc_response::error(500, bytes.error());
        }, std::move(respond));
    });

    router.add("read_text_file", [&os](ipc_request& request, ipc_responder respond) {
        auto path = string_argument_or_answer(request, respond, "path");
        if (!path) return;
        in_background(os, [path = path.value()] {
            auto bytes = read_file(path);
            return bytes ? ipc_response::text(std::move(bytes).value()) : ipc_response::error(500, bytes.error());
        }, std::move(respond));
    });

    // Raw-body writes carry the path in the query string.
    for (const char* command : {"write_file", "write_text_file"}) {
        router.add(command, [&os](ipc_request& request, ipc_responder respond) {
            // An absent or empty path is refused before the body is touched.
            auto path = request.query.find("path");
            if (path == request.query.end() || path->second.empty())
                return respond(bad_arguments("missing query parameter 'path'"));
            // The body is moved into shared storage that the background work keeps alive until it
            // finishes.
            auto bytes = std::make_shared<std::string>(std::move(request.body));
            in_background(os, [path = path->second, bytes] { return write_answer(write_file_atomic(path, *bytes)); },
                          std::move(respond));
        });
    }
}

void add_dialogs(ipc_router& router, platform& os) {
    router.add("open_dialog", [&os](ipc_request& request, ipc_responder respond) {
        auto args = parse_or_answer(request, respond);
        if (!args) return;
        // filters and multiple must both parse; multiple defaults to false.
        auto filters = args->filters();
        if (!filters) return respond(bad_arguments(filters.error()));
        auto multiple = args->optional_bool("multiple", false);
        if (!multiple) return respond(bad_arguments(multiple.error()));
        os.open_dialog(to_filters(filters.value()), multiple.value(),
                       [respond, many = multiple.value()](std::optional<std::vector<std::string>> paths) {
                           // A cancelled or empty choice answers null. With multiple set, the
                           // answer is an array of paths; otherwise it is only the first path, as
                           // a JSON string.
                           if (!paths || paths->empty()) return respond(ipc_response::null());
                           respond(ipc_response::json(many ? json::string_array(*paths) : json::quote(paths->front())));
                       });
    });

    router.add("save_dialog", [&os](ipc_request& request, ipc_responder respond) {
        auto args = parse_or_answer(request, respond);
        if (!args) return;
        auto filters = args->filters();
        if (!filters) return respond(bad_arguments(filters.error()));
        // defaultPath is optional; when it is absent, the dialog is given an empty proposed name.
        auto name = args->optional_string("defaultPath");
        if (!name) return respond(bad_arguments(name.error()));
        os.save_dialog(to_filters(filters.value()), name.value().value_or(""),
                       [respond](std::optional<std::string> path) {
                           respond(path ? ipc_response::json(json::quote(*path)) : ipc_response::null());
                       });
    });

    router.add("message", [&os](ipc_request& request, ipc_responder respond) {
        auto text = string_argument_or_answer(request, respond, "text");
        if (!text) return;
        // Answers null once the text has been handed to the platform.
        os.message(text.value());
        respond(ipc_response::null());
    });

    router.add("confirm", [&os](ipc_request& request, ipc_responder respond) {
        auto text = string_argument_or_answer(request, respond, "text");
        if (!text) return;
        // The user's choice is answered as JSON true or false.
        os.confirm(text.value(), [respond](bool ok) { respond(ipc_response::json(ok ? "true" : "false")); });
    });

    // The bytes travel as the body; the proposed file name in the query string.
    router.add("download", [&os](ipc_request& request, ipc_responder respond) {
        auto name = request.query.find("name");
        // When the query has no name, the proposed name is empty.
        std::string proposed = name == request.query.end() ? "" : name->second;
        auto bytes = std::make_shared<std::string>(std::move(request.body));
        // A save dialog with no filters picks the target. Cancelling answers null; otherwise the
        // write runs in the background and answers the target path.
        os.save_dialog({}, proposed, [&os, bytes, respond](std::optional<std::string> path) {
            if (!path) return respond(ipc_response::null());
            in_background(os, [&os, bytes, target = *path] {
                auto written = write_file_atomic(target, *bytes);
                if (!written) return ipc_response::error(500, written.error());
                return ipc_response::json(json::quote(target));
            }, [&os, respond, target = *path](ipc_response answer) {
                // Only a successful write (status 200) is reported to the platform as delivered.
                if (answer.status == 200) os.download_delivered(target);
                respond(std::move(answer));
            });
        });
    });
}

void add_window_commands(ipc_router& router, platform& os) {
    // Every entry is a platform member taking no arguments, so one handler shape serves them all.
    const std::pair<const char*, void (platform::*)()> operations[] = {
        {"window_start_move", &platform::window_start_move},
        {"window_toggle_maximize", &platform::window_toggle_maximize},
        {"window_minimize", &platform::window_minimize},
        {"window_close", &platform::window_close},
        {"show_about", &platform::show_about},
    };
    for (auto [name, operation] : operations) {
        router.add(name, [&os, operation](ipc_request&, ipc_responder respond) {
            // Answer first: closing the window may end the process.
            respond(ipc_response::null());
            (os.*operation)();
        });
    }
}

}  // namespace

bool is_external_address(const std::string& url) {
    const std::string l = lower(url);
    for (const char* scheme : {"http:", "https:", "mailto:", "tel:"})
        if (l.rfind(scheme, 0) == 0) return true;
    return false;
}

void register_app_commands(ipc_router& router, platform& os, std::vector<std::string> launch_args) {
    // The launch arguments are moved into the handler and answered as a JSON array on every call.
    router.add("get_launch_args", [args = std::move(launch_args)](ipc_request&, ipc_responder respond) {
        respond(ipc_response::json(json::string_array(args)));
    });

    router.add("greet", [](ipc_request& request, ipc_responder respond) {
        auto name = string_argument_or_answer(request, respond, "name");
        if (!name) return;
        respond(ipc_response::json(json::quote("Hello, " + name.value() + "! You've been greeted from ReelQuill.")));
    });

    // value defaults to false when it is absent.
    router.add("set_unsaved_changes", [&os](ipc_request& request, ipc_responder respond) {
        auto args = parse_or_answer(request, respond);
        if (!args) return;
        auto value = args->optional_bool("value", false);
        if (!value) return respond(bad_arguments(value.error()));
        os.set_unsaved_changes(value.value());
        respond(ipc_response::null());
    });

    router.add("set_appearance", [&os](ipc_request& request, ipc_responder respond) {
        auto args = parse_or_answer(request, respond);
        if (!args) return;
        // dark is required here, unlike the optional value above.
        auto dark = args->required_bool("dark");
        if (!dark) return respond(bad_arguments(dark.error()));
        os.set_appearance(dark.value());
        respond(ipc_response::null());
    });

    router.add("open_external", [&os](ipc_request& request, ipc_responder respond) {
        auto url = string_argument_or_answer(request, respond, "url");
        if (!url) return;
        // Any other scheme is refused with 400 before the platform is asked.
        if (!is_external_address(url.value()))
            return respond(bad_arguments("only http, https, mailto and tel addresses are opened"));
        // The answer waits for the platform's result: null on success, or 500 with its error.
        os.open_uri(url.value(), [respond](result<unit> opened) {
            respond(opened ? ipc_response::null() : ipc_response::error(500, opened.error()));
        });
    });

    add_file_services(router, os);
    add_dialogs(router, os);
    add_window_commands(router, os);
    // Answers the platform's current list of dropped file paths as a JSON array.
    router.add("dropped_files", [&os](ipc_request&, ipc_responder respond) {
        respond(ipc_response::json(json::string_array(os.dropped_files())));
    });
    // The project, export and layout commands are registered last, on the same router.
    register_project_commands(router, os);
    register_export_commands(router, os);
    register_layout_commands(router, os);
}

}  // namespace rq
