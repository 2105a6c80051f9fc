#pragma once
// The export payload the interface sends once per export, and the same request read from a project
// file (for the command-line exporter).
//
// Payload, a JSON object; every field may be absent, and null counts as absent:
//   "document":   the script document in its stored JSON form (a text or null prints no script)
//   "options":    {"includeTitlePage", "includeScript", "includeCharacters", "includeLocations",
//                  "includeProps"}: true or false; absent flags are false except includeScript
//   "title", "author", "contact", "draftDate", "credit", "source", "copyright", "titleNotes": strings
//                 (the last four go to the Fountain and FDX title pages only)
//   "pageLayout": "classic" or "standard", "paperSize": "letter" or "a4" (other names: the defaults,
//                 Classic and Letter), "sceneNumbers": true or false (Standard only)
//   "autoContd":  false turns off the automatic " (CONT'D)" of continued speeches (either layout)
//   "characters", "locations", "props": lists of {"name", "photoDataUrl", "description"}, strings
//                 (other fields of the records are ignored)

#include <string>

#include "export_request.hpp"
#include "project_reader.hpp"
#include "result.hpp"

namespace rq::core {

// Fails with a message naming the field at fault, e.g. "\"characters[1].name\" must be a string".
// The text is taken whole so that big payloads are not copied.
result<export_request> parse_export_payload(std::string json);

// A project read by the project reader (project_reader.hpp), with the given options: a whole project gives
// the page layout, paper and scene numbers of its metadata ("pageLayout": "standard", "paperSize": "a4",
// "sceneNumbers": true, "headingSpacing": 1, "autoContd": false; Classic on Letter otherwise) and the
// title-page fields of its metadata (the payload's names); an older file gives its "content" as the script
// and its title. A script stored as markup text is read with the editor's markup rules. As in the
// interface's exports, a field of another type reads as absent and a list entry that is no object is skipped.
export_request read_project_for_export(const project_file& file, export_options options);

// The same from a project file's JSON text, refused as the project reader refuses it.
result<export_request> read_project_for_export(std::string json, export_options options);

}  // namespace rq::core
