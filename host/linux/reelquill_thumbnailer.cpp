// reelquill-thumbnailer: the file manager's picture of a project. The project's poster when it has
// one, else the first page of its script as the Standard layout sets it, drawn small with cairo.

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "export_payload.hpp"
#include "layout/standard_pages.hpp"
#include "project_reader.hpp"
#include "reelquill_version.hpp"

namespace {

// Printed to stdout for --help, and to stderr after every usage error.
constexpr const char* usage =
    "usage: reelquill-thumbnailer [--size N] IN.reelquill OUT.png\n"
    "Writes a PNG at most N pixels high and wide (256 unless given) of the project's poster, or of\n"
    "the first page of its script when it has none.\n"
    "--help shows this text, --version the version.\n";

// Exit status 1 means a file could not be read or written, 2 comes from usage_error for bad
// arguments, and 0 means success.
int failure(const std::string& message) {
    std::fprintf(stderr, "reelquill-thumbnailer: %s\n", message.c_str());
    return 1;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "reelquill-thumbnailer: %s\n%s", message.c_str(), usage);
    return 2;
}

struct poster {
    std::string type;  // the data URL's MIME type
    std::string bytes;
};

// The picture of `metadata.poster` when it is a PNG, JPEG or WebP data URL (the kinds the interface
// stores), so that no other image decoder ever sees a file from outside.
std::optional<poster> poster_of(const rq::core::project_file& file) {
    // Each missing step yields no poster: no parsed JSON, no metadata object, no poster field, or
    // a poster that is not a string.
    if (!file.parsed) return std::nullopt;
    simdjson::dom::element metadata, value;
    std::string_view url;
    if (!rq::core::last_field(rq::core::project_root(*file.parsed), "metadata", metadata) ||
        !metadata.is_object() || !rq::core::last_field(metadata, "poster", value) || value.get_string().get(url))
        return std::nullopt;
    // The part before the first comma must equal data:<type>;base64 exactly for one of the three
    // types. data:image/png;base64,AAAA gives the type image/png and the text AAAA, while an added
    // parameter or an unencoded data URL gives no poster.
    const auto comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view type;
    for (std::string_view known : {"image/png", "image/jpeg", "image/webp"})
        if (url.substr(0, comma) == "data:" + std::string(known) + ";base64") type = known;
    if (type.empty()) return std::nullopt;
    std::string text(url.substr(comma + 1));
    gsize length = 0;
    // The decoded buffer is copied into the poster and freed straight away.
    guchar* decoded = g_base64_decode(text.c_str(), &length);
    poster found{std::string(type), std::string(reinterpret_cast<const char*>(decoded), length)};
    g_free(decoded);
    return found;
}

// Returns false on any failure so that main falls back to drawing the first page: no loader for
// the type, bytes the loader rejects, or a failed save. Scaling keeps the aspect ratio and never
// enlarges. At size 256 a 1000x500 poster becomes 256x128, and a 100x50 one stays 100x50.
bool write_poster(const poster& picture, int size, const std::string& out) {
    // A type this system has no decoder for shows the page instead.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(picture.type.c_str(), nullptr);
    if (!loader) return false;
    const std::string& bytes = picture.bytes;
    const bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                                nullptr) &&
                        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* full = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    bool written = false;
    if (full) {
        const int w = gdk_pixbuf_get_width(full), h = gdk_pixbuf_get_height(full);
        const double scale = std::min(1.0, double(size) / std::max(w, h));
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, std::max(1, int(std::lround(w * scale))),
                                                   std::max(1, int(std::lround(h * scale))), GDK_INTERP_BILINEAR);
        written = small && gdk_pixbuf_save(small, out.c_str(), "png", nullptr, nullptr);
        if (small) g_object_unref(small);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return written;
}

// A white sheet of the script's paper, `size` pixels high, with page 1's lines at their places.
bool write_first_page(const rq::core::script_document& script, const rq::core::standard_options& options, int size,
                      const std::string& out) {
    using namespace rq::core;
    // The whole script is laid out, though only the first page is drawn. The sheet is exactly size
    // pixels high and as wide as the paper's proportions give.
    const auto pages = lay_out_standard(script, options);
    const double paper_w = standard::paper_width(pages.paper), paper_h = standard::paper_height(pages.paper);
    // Example: size 256 on paper 11 inches high gives about 23.3 pixels an inch, so paper 8.5
    // inches wide becomes 198 pixels.
    const double scale = size / paper_h;  // pixels an inch
    const int width = std::max(1, int(std::lround(paper_w * scale)));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 1);
    // The half-pixel offset puts the one-pixel grey border on whole pixels along the sheet's edge.
    cairo_rectangle(cr, 0.5, 0.5, width - 1, size - 1);
    cairo_stroke(cr);

    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // A sixth of an inch is 12 points at 72 points an inch; at 23.3 pixels an inch the text is
    // about 3.9 pixels high.
    cairo_set_font_size(cr, scale / 6);  // 12 pt
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // A script with no pages gives a blank bordered sheet, which still counts as written.
    if (!pages.pages.empty()) {
        for (const page_line& line : pages.pages.front().lines) {
            // Both coordinates are in inches times scale: x is measured from the left, and the row
            // is turned into a baseline by standard::baseline.
            cairo_move_to(cr, line.x * scale, standard::baseline(line.row) * scale);
            cairo_show_text(cr, line.text.c_str());
        }
    }
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace

// Options and files may come in any order: the first non-option argument is the project and the
// second is the PNG. A lone - counts as a file name, not an option.
int main(int argc, char** argv) {
    std::optional<std::string> input, output;
    int size = 256;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("reelquill-thumbnailer %s\n", REELQUILL_VERSION);
            return 0;
        } else if (arg == "--size" || arg == "-s") {
            if (i + 1 >= argc) return usage_error("--size needs a number of pixels");
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // strtol must consume the whole argument, so 12px is rejected, and so are an empty
            // value (it reads as 0), 0 and 5000.
            if (*end || n < 1 || n > 4096) return usage_error("--size must be a number from 1 to 4096");
            size = int(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "'");
        } else if (!input) {
            input = arg;
        } else if (!output) {
            output = arg;
        } else {
            return usage_error("more than two files given");
        }
    }
    if (!input || !output) return usage_error("give the project and the PNG to write");

    // The application's own reader, with its limits: a file shows a picture exactly when it opens.
    auto read = rq::core::read_project_path(*input);
    if (!read) {
        const std::string& why = read.error();
        // A reader message that already begins with cannot is printed as it is; any other gets the
        // file name in front.
        return failure(why.starts_with("cannot ") ? why : "cannot read '" + *input + "': " + why);
    }
    // A poster that cannot be decoded or written falls through to drawing the first page.
    if (auto picture = poster_of(read.value()); picture && write_poster(*picture, size, *output)) return 0;
    // The same parsed project supplies the script and the Standard page options for the drawing.
    const auto request = rq::core::read_project_for_export(read.value(), {});
    if (!write_first_page(request.script, request.pages.standard, size, *output))
        return failure("cannot write '" + *output + "'");
    return 0;
}
