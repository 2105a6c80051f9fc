#pragma once
// Fountain and FDX files as the application and the command-line tool take them in and write them:
// the format from the file's name, the script read from a file, written from an export request, and
// the new project an imported script becomes.

#include <optional>
#include <string>
#include <string_view>

#include "export_request.hpp"
#include "interchange/interchange_script.hpp"
#include "result.hpp"

namespace rq::core {

enum class script_format { fountain, fdx };

// ".fountain" or ".fdx" at the end of the path, in any case; nullopt for anything else.
std::optional<script_format> script_format_of(std::string_view path);

// The file's name without its folder and its last extension: "/a/My Film.fountain" -> "My Film".
std::string file_stem(std::string_view path);

// Reads and parses the file. Fails with the file and the reader's cause, which names the line:
// "cannot read '/a/x.fdx': line 3: mismatched end tag" (or the system's reason the file did not open).
result<interchange_script> read_script_file(const std::string& path, script_format format);

std::string write_script(const interchange_script& script, script_format format);

// The request's script and title-page fields (title, credit, author, source, draft date, contact,
// copyright, title notes) as the interchange formats carry them.
interchange_script interchange_of(const export_request& request);

// The reverse, for exporting an interchange file as PDF or text: the script and the title-page fields.
export_request request_of(interchange_script script);

// {"title": ..., "credit": ..., ...} with the fields that are not empty ("notes" for the title notes).
std::string title_page_json(const title_page& title);

// The "project.json" of a new project holding the script: version 2, a new project's metadata with the
// title page's fields (the title, or `fallback_title` when it has none), "scriptContent" the stored
// JSON form, and the new project's empty lists.
std::string new_project_json(const interchange_script& script, std::string_view fallback_title);

}  // namespace rq::core
