// reelquill-export: the exports of a project or a Fountain or FDX screenplay, without the application.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "breakdown/reports.hpp"
#include "breakdown/scene_model.hpp"
#include "export_payload.hpp"
#include "file_service.hpp"
#include "interchange/script_files.hpp"
#include "layout/standard_pages.hpp"
#include "reelquill_version.hpp"
#include "layout/standard_text.hpp"
#include "pdf_export.hpp"
#include "plain_text_export.hpp"
#include "project_archive.hpp"
#include "project_reader.hpp"

namespace {

// Printed to stdout by --help and to stderr after every usage error.
constexpr const char* usage =
    "usage: reelquill-export IN [--pdf OUT.pdf] [--txt OUT.txt] [--fountain OUT.fountain] [--fdx OUT.fdx]\n"
    "                        [--project OUT.reelquill]\n"
    "                        [--title-page] [--no-script] [--characters] [--locations] [--props]\n"
    "                        [--layout standard|classic] [--paper letter|a4] [--scene-numbers]\n"
    "                        [--heading-spacing 1|2] [--credit-footer]\n"
    "       reelquill-export IN --report scenes|cast|characters|props|locations|dood\n"
    "                        [--pdf OUT.pdf] [--csv OUT.csv] [--layout ...] [--paper ...]\n"
    "IN is a project (.reelquill) or a screenplay in Fountain (.fountain) or FDX (.fdx).\n"
    "Writes its screenplay as PDF, plain text, Fountain or FDX, as the application's exports do, and\n"
    "--project makes a project of it, as the application does when it opens one.\n"
    "The PDF holds the script unless --no-script, and the title page and lists that are asked for.\n"
    "The pages are laid out as the project chooses (Classic when it has no choice) unless --layout;\n"
    "--paper, --scene-numbers, --heading-spacing (blank lines before a scene heading) and\n"
    "--credit-footer (\"Created with ReelQuill\" at the foot of each page, which classic pages always\n"
    "carry) go with the standard layout.\n"
    "--report writes a breakdown report instead of the script: the scene list, cast by scene, scenes\n"
    "by character with their totals, props by scene, locations with their INT/EXT and day/night\n"
    "counts, or the day out of days of the project's timeline; as PDF on the layout's paper and/or as\n"
    "CSV. Page numbers and lengths in eighths follow the page layout.\n"
    "--help shows this text, --version the version.\n";

// Exit status 2 marks a command-line mistake, and the usage text follows the message.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "reelquill-export: %s\n%s", message.c_str(), usage);
    return 2;
}

// Exit status 1 marks a failed read or write; only the message is printed.
int failure(const std::string& message) {
    std::fprintf(stderr, "reelquill-export: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Parses every argument, checks how they combine, reads the input, applies command-line overrides
// and then writes each output. It returns at the first failure, so outputs already written stay on
// disk.
int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG and is reported, instead of the signal ending the tool
    // with a partial temporary file left beside the output.
    std::signal(SIGXFSZ, SIG_IGN);
    // An unset optional means that output or choice was not asked for.
    std::optional<std::string> input, pdf, txt, fountain, fdx, project, layout_name, paper_name, heading_spacing,
        report_name, csv;
    // Kept apart from the project's setting and applied only after reading, so the flag can turn
    // scene numbers on but never off.
    bool scene_numbers = false;
    // Output flags for the script path, handed to the input's reader so they replace the project's
    // own.
    rq::core::export_options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and advances i. It fails only when no argument
        // follows or the next one is empty, so "--pdf --txt" writes a PDF named "--txt". A
        // repeated option keeps its last value.
        auto value = [&](std::optional<std::string>& target) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
            target = argv[++i];
            return true;
        };
        // --help and --version return at once, so arguments after them are never checked.
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("reelquill-export %s\n", REELQUILL_VERSION);
            return 0;
        } else if (arg == "--pdf") {
            if (!value(pdf)) return usage_error("--pdf needs an output file");
        } else if (arg == "--report") {
            if (!value(report_name)) return usage_error("--report needs scenes, cast, characters, props, locations or dood");
            // Names are validated during parsing, so the later lookups by the same name always
            // have a value to dereference.
            if (!rq::core::report_kind_named(*report_name))
                return usage_error("--report must be scenes, cast, characters, props, locations or dood, not '" +
                                   *report_name + "'");
        } else if (arg == "--csv") {
            if (!value(csv)) return usage_error("--csv needs an output file");
        } else if (arg == "--txt") {
            if (!value(txt)) return usage_error("--txt needs an output file");
        } else if (arg == "--fountain") {
            if (!value(fountain)) return usage_error("--fountain needs an output file");
        } else if (arg == "--fdx") {
            if (!value(fdx)) return usage_error("--fdx needs an output file");
        } else if (arg == "--project") {
            if (!value(project)) return usage_error("--project needs an output file");
        } else if (arg == "--layout") {
            if (!value(layout_name)) return usage_error("--layout needs standard or classic");
            if (!rq::core::page_layout_named(*layout_name))
                return usage_error("--layout must be standard or classic, not '" + *layout_name + "'");
        } else if (arg == "--paper") {
            if (!value(paper_name)) return usage_error("--paper needs letter or a4");
            if (!rq::core::paper_size_named(*paper_name))
                return usage_error("--paper must be letter or a4, not '" + *paper_name + "'");
        } else if (arg == "--scene-numbers") {
            scene_numbers = true;
        } else if (arg == "--heading-spacing") {
            if (!value(heading_spacing)) return usage_error("--heading-spacing needs 1 or 2");
            if (*heading_spacing != "1" && *heading_spacing != "2")
                return usage_error("--heading-spacing must be 1 or 2, not '" + *heading_spacing + "'");
        } else if (arg == "--credit-footer") {
            options.credit_footer = true;
        } else if (arg == "--title-page") {
            options.title_page = true;
        } else if (arg == "--no-script") {
            options.script = false;
        } else if (arg == "--characters") {
            options.characters = true;
        } else if (arg == "--locations") {
            options.locations = true;
        } else if (arg == "--props") {
            options.props = true;
        } else if (arg.starts_with("-") && arg != "-") {
            return usage_error("unknown option '" + arg + "'");
        } else if (input) {
            return usage_error("more than one input file given");
        } else {
            input = arg;
        }
    }
    if (!input) return usage_error("no input file given");
    // A report replaces the script exports, so it can be combined only with --pdf and --csv.
    if (report_name && (txt || fountain || fdx || project))
        return usage_error("--report goes with --pdf and --csv only");
    if (csv && !report_name) return usage_error("--csv goes with --report");
    if (report_name && !pdf && !csv) return usage_error("nothing to do: give --report with --pdf or --csv and an output file");
    if (!report_name && !pdf && !txt && !fountain && !fdx && !project)
        return usage_error("nothing to do: give --pdf, --txt, --fountain, --fdx or --project with an output file");

    // The project file's JSON as it is, for --project from a project.
    std::string project_json;
    rq::core::export_request request;
    // A recognised screenplay format is read as a screenplay. Anything else is read as a project.
    if (auto format = rq::core::script_format_of(*input)) {
        auto script = rq::core::read_script_file(*input, *format);
        if (!script) return failure(script.error());
        // Built before the next line moves the script out of its result.
        if (project) project_json = rq::core::new_project_json(script.value(), rq::core::file_stem(*input));
        request = rq::core::request_of(std::move(script).value());
        request.options = options;
    } else {
        // The application's own reader: a file exports exactly when it opens there.
        auto read = rq::core::read_project_path(*input);
        if (!read) {
            // The system's reasons already name the file ("cannot open '…': …"); the reader's do not.
            const std::string& why = read.error();
            // A reader message such as "bad JSON" becomes "cannot read 'x.reelquill': bad JSON". A
            // message starting with "cannot " is printed as it is.
            return failure(why.starts_with("cannot ") ? why : "cannot read '" + *input + "': " + why);
        }
        if (project) project_json = read.value().json;
        request = rq::core::read_project_for_export(read.value(), options);
    }

    // The command line's choices win over the project's.
    rq::core::page_settings& pages = request.pages;
    // page_settings overrides are written after reading, so they replace whatever the project
    // chose.
    if (layout_name) pages.layout = *rq::core::page_layout_named(*layout_name);
    if (paper_name) pages.standard.paper = *rq::core::paper_size_named(*paper_name);
    if (scene_numbers) pages.standard.scene_numbers = true;
    if (heading_spacing) pages.standard.blank_lines_before_heading = *heading_spacing == "1" ? 1 : 2;
    const bool standard = pages.layout == rq::core::page_layout::standard;
    // Checked after the overrides because the layout may come from the project. A project set to
    // standard accepts --paper without --layout.
    if (!standard && (paper_name || scene_numbers || heading_spacing || request.options.credit_footer))
        return usage_error("--paper, --scene-numbers, --heading-spacing and --credit-footer go with the standard layout");

    // The report path builds the scene model from the final page settings and returns before any
    // script export runs.
    if (report_name) {
        const auto table = rq::core::make_report(*rq::core::report_kind_named(*report_name),
                                                 rq::core::build_scene_model(request), request);
        // The CSV is written first, so a failure there stops before the PDF is made.
        if (csv)
            if (auto written = rq::write_file_atomic(*csv, rq::core::report_csv(table)); !written)
                return failure(written.error());
        if (pdf) {
            std::vector<std::string> warnings;
            auto written = rq::write_file_atomic(*pdf, [&](rq::core::byte_sink& sink) {
                return rq::core::write_report_pdf(table, request, sink, &warnings);
            });
            // Warnings are printed even when the write failed, before the failure message.
            for (const auto& warning : warnings) std::fprintf(stderr, "reelquill-export: %s\n", warning.c_str());
            if (!written) return failure(written.error());
        }
        return 0;
    }

    // Fountain and FDX share one path. interchange_of runs again for each format that was asked
    // for.
    for (auto [target, format] : {std::pair{&fountain, rq::core::script_format::fountain},
                                  std::pair{&fdx, rq::core::script_format::fdx}}) {
        if (!*target) continue;
        auto written = rq::write_file_atomic(**target, rq::core::write_script(rq::core::interchange_of(request), format));
        if (!written) return failure(written.error());
    }
    if (project) {
        // The archive is stamped with the current time.
        auto archive = rq::core::write_project_archive(project_json, std::time(nullptr));
        if (!archive) return failure(archive.error());
        auto written = rq::write_file_atomic(*project, archive.value());
        if (!written) return failure(written.error());
    }
    // Standard lays out pages and prints their text. Classic prints the script directly, honouring
    // the auto-CONT'D setting.
    if (txt) {
        const auto& script = request.script;
        auto written = rq::write_file_atomic(
            *txt, standard ? rq::core::standard_plain_text(rq::core::lay_out_standard(script, pages.standard))
                           : rq::core::plain_text_export(script, pages.standard.auto_contd));
        if (!written) return failure(written.error());
    }
    // The PDF comes last because export_pdf takes the request by move; the text export above still
    // needs request.script.
    if (pdf) {
        std::vector<std::string> warnings;
        // Adapts export_pdf's result to the unit result that write_file_atomic expects, keeping
        // its warnings for printing.
        auto written = rq::write_file_atomic(*pdf, [&](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
            auto exported = rq::core::export_pdf(std::move(request), sink);
            if (!exported) return rq::fail(exported.error());
            warnings = std::move(exported).value().warnings;
            return rq::unit{};
        });
        for (const auto& warning : warnings) std::fprintf(stderr, "reelquill-export: %s\n", warning.c_str());
        if (!written) return failure(written.error());
    }
    return 0;
}
