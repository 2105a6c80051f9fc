// PDF export of the 150-page document: 120 pages of script and 30 pages each holding a 1500 px
// JPEG (with grain) and a noisy 1500 px PNG, all different and made here. Each run is three child
// processes in turn: what the host does for export_pdf (read the payload, parse, lay out, write the
// file atomically), what reelquill-export does with the same record in a project file (read, inflate,
// parse, export), and jsPDF drawing the same pages from the same payload (bench/jspdf_export.cjs).
// Each child's time and peak memory are its own. Figures only, never pass/fail.
#include <png.h>
// After png.h, which brings the size_t and FILE that jpeglib.h needs.
#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "export_payload.hpp"
#include "file_service.hpp"
#include "pdf_export.hpp"
#include "pdf_layout.hpp"
#include "project_archive.hpp"
#include "project_reader.hpp"

namespace {

constexpr int side = 1500;

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() / 3 * 4 + 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += table[(v >> k) & 63];
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[(v >> 18) & 63], out += table[(v >> 12) & 63], out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63], out += table[(v >> 12) & 63], out += table[(v >> 6) & 63], out += '=';
    }
    return out;
}

// A picture with gradients, shapes and (for photographs) grain, different for every seed.
std::vector<unsigned char> picture(int seed, bool grain) {
    std::vector<unsigned char> rgb(static_cast<size_t>(side) * side * 3);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-14, 14);
    const double cx = 300 + seed * 37 % 900, cy = 400 + seed * 53 % 700, r = 200 + seed * 17 % 300;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
            int red = (x * 255 / side + seed * 13) % 256, green = y * 255 / side, blue = (x + y + seed * 29) % 256;
            if (std::hypot(x - cx, y - cy) < r) red = 240, green = 200 - seed % 60, blue = 40;
            if ((x / 150 + y / 150) % 7 == seed % 7) red /= 2, green /= 2, blue /= 2;
            int n = grain ? noise(random) : 0;
            p[0] = static_cast<unsigned char>(std::clamp(red + n, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp(green + n, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(blue + n, 0, 255));
        }
    return rgb;
}

std::string jpeg(int seed) {
    auto rgb = picture(seed, true);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = side;
    c.image_height = side;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(c.next_scanline) * side * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

// Noisy, as a scanned or photographed drawing saved as PNG is: the noise is what keeps it large.
std::string png(int seed) {
    auto rgb = picture(seed, true);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Scenes of the usual shape, repeated; the count is cut to give exactly `pages` script pages.
std::vector<std::string> script_blocks(int scenes) {
    const char* words[] = {"the",   "door", "opens",   "slowly", "and",    "light", "falls", "across", "floor", "she",
                           "waits", "rain", "outside", "quiet",  "street", "car",   "stops", "he",     "looks", "away"};
    std::mt19937 random(7);
    auto sentence = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string(words[random() % 20]);
        return text + ".";
    };
    auto block = [](const char* type, const std::string& text) {
        return std::string(R"({"type":")") + type + R"(","content":[{"type":"text","text":)" + json_text(text) + "}]}";
    };
    std::vector<std::string> blocks;
    for (int s = 0; s < scenes; ++s) {
        blocks.push_back(block("sceneHeading", "INT. ROOM " + std::to_string(s) + " - NIGHT"));
        blocks.push_back(block("action", sentence(25 + static_cast<int>(random() % 20))));
        for (int turn = 0; turn < 3; ++turn) {
            blocks.push_back(block("character", turn % 2 ? "MARA" : "JONAH"));
            if (turn == 1) blocks.push_back(block("parenthetical", "(quietly)"));
            blocks.push_back(block("dialogue", sentence(8 + static_cast<int>(random() % 16))));
        }
        if (s % 5 == 4) blocks.push_back(block("transition", "CUT TO:"));
    }
    return blocks;
}

std::string document_json(const std::vector<std::string>& blocks, size_t count) {
    std::string json = R"({"type":"doc","content":[)";
    for (size_t i = 0; i < count; ++i) json += (i ? "," : "") + blocks[i];
    return json + R"(,{"type":"paragraph"}]})";
}

int script_pages(const std::string& document) {
    auto request = rq::core::parse_export_payload(R"({"document":)" + document + "}");
    return static_cast<int>(rq::core::lay_out_pdf(request.value(), [](std::string_view) { return 0; }).pages.size());
}

// The anchor workload in the two forms the exports read it: the payload the interface sends to the
// host's export_pdf (the lists' pictures as data URLs in the JSON) and the project file the
// command-line exporter reads (the same record, deflated in the project archive).
struct workload {
    std::string payload;
    std::string project_json;
    size_t picture_bytes = 0;
    size_t jpeg_bytes = 0;
};

workload make_workload() {
    auto blocks = script_blocks(700);
    // The largest block count that still fits in 120 pages.
    size_t low = 1, high = blocks.size();
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (script_pages(document_json(blocks, middle)) <= 120) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const std::string document = document_json(blocks, low);
    workload work;
    work.payload = R"({"title":"Benchmark","document":)" + document +
                   R"(,"options":{"includeCharacters":true,"includeLocations":true,"includeProps":true})";
    work.project_json = R"({"version":2,"metadata":{"title":"Benchmark"},"scriptContent":)" + document;
    // Twelve description lines keep two entries, a JPEG then a PNG, on each list page.
    std::string description;
    for (int line = 0; line < 12; ++line)
        description += (line ? "\n" : "") + std::string("Notes for line ") + std::to_string(line);
    int seed = 0;
    for (const char* list : {"characters", "locations", "props"}) {
        std::string entries;
        for (int entry = 0; entry < 20; ++entry, ++seed) {
            const bool is_jpeg = entry % 2 == 0;
            std::string bytes = is_jpeg ? jpeg(seed) : png(seed);
            work.picture_bytes += bytes.size();
            if (is_jpeg) work.jpeg_bytes += bytes.size();
            entries += std::string(entry ? "," : "") + R"({"id":"e)" + std::to_string(seed) + R"(","name":"Entry )" +
                       std::to_string(seed) + R"(","photoDataUrl":"data:)" + (is_jpeg ? "image/jpeg" : "image/png") +
                       ";base64," + base64(bytes) + R"(","description":)" + json_text(description) + "}";
        }
        work.payload += std::string(",\"") + list + "\":[" + entries + "]";
        work.project_json += std::string(",\"") + list + "\":[" + entries + "]";
    }
    work.payload += "}";
    work.project_json += "}";
    return work;
}

const char* font_name(rq::core::pdf_font font) {
    using rq::core::pdf_font;
    switch (font) {
        case pdf_font::courier_bold: return "courier bold";
        case pdf_font::courier_oblique: return "courier italic";
        case pdf_font::helvetica: return "helvetica normal";
        case pdf_font::helvetica_bold: return "helvetica bold";
        default: return "courier normal";
    }
}

// The pages as the export lays them out, for jsPDF to draw the same text and pictures where ours go:
// {"pages": [{"width", "height", "ops": [["t", font, size, x, y, text] | ["i", picture, x, y, w, h] |
// ["r", x, y, w, thickness]]}]}, in points from the top-left corner; a picture is its index among the
// payload's data URLs (characters, then locations, then props).
std::string layout_json(const std::string& payload) {
    auto request = rq::core::parse_export_payload(payload).value();
    std::vector<const char*> urls;
    for (const auto* list : {&request.characters, &request.locations, &request.props})
        for (const auto& entry : *list) urls.push_back(entry.photo ? entry.photo->data() : nullptr);
    auto layout = rq::core::lay_out_pdf(request, [&](std::string_view url) {
        return static_cast<int>(std::find(urls.begin(), urls.end(), url.data()) - urls.begin());
    });
    auto number = [](double inches) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", inches * 72);
        return std::string(text);
    };
    std::string json = R"({"pages":[)";
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        const auto& page = layout.pages[p];
        json += (p ? "," : "") + std::string(R"({"width":)") + number(page.width) + R"(,"height":)" +
                number(page.height) + R"(,"ops":[)";
        bool first = true;
        for (const auto& op : page.ops) {
            json += first ? "" : ",";
            first = false;
            if (const auto* text = std::get_if<rq::core::text_op>(&op)) {
                json += R"(["t",")" + std::string(font_name(text->font)) + "\"," + std::to_string(text->size) + "," +
                        number(text->x) + "," + number(text->y) + "," + json_text(text->text) + "]";
            } else if (const auto* image = std::get_if<rq::core::image_op>(&op)) {
                json += R"(["i",)" + std::to_string(image->image) + "," + number(image->x) + "," + number(image->y) +
                        "," + number(image->width) + "," + number(image->height) + "]";
            } else if (const auto* rule = std::get_if<rq::core::rule_op>(&op)) {
                json += R"(["r",)" + number(rule->x) + "," + number(rule->y) + "," + number(rule->width) + "," +
                        std::to_string(rule->thickness) + "]";
            }
        }
        json += "]}";
    }
    return json + "]}";
}

using clock_type = std::chrono::steady_clock;

// Writes the PDF as the host does (atomically, to a sink) and prints "pages warnings seconds MiB": the
// time taken to flush the file to disk and put it in place, and the peak memory before the export began.
int write_pdf(rq::core::export_request request, const char* pdf_path, clock_type::time_point start,
              double read_mib = 0) {
    int pages = 0;
    size_t warnings = 0;
    auto exported = start;
    auto written = rq::write_file_atomic(pdf_path, [&](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
        auto report = rq::core::export_pdf(std::move(request), sink);
        exported = clock_type::now();
        if (!report) return rq::fail(report.error());
        pages = report.value().pages;
        warnings = report.value().warnings.size();
        return rq::unit{};
    });
    if (!written) return std::fprintf(stderr, "%s\n", written.error().c_str()), 1;
    const auto done = clock_type::now();
    std::printf("%d %zu %.4f %.1f\n", pages, warnings, std::chrono::duration<double>(done - exported).count(), read_mib);
    return 0;
}

// A child: what the host's export_pdf does with the payload it received.
int export_payload(const char* payload_path, const char* pdf_path) {
    auto start = clock_type::now();
    auto body = rq::read_file(payload_path);
    if (!body) return std::fprintf(stderr, "%s\n", body.error().c_str()), 1;
    auto request = rq::core::parse_export_payload(std::move(body).value());
    if (!request) return std::fprintf(stderr, "%s\n", request.error().c_str()), 1;
    return write_pdf(std::move(request).value(), pdf_path, start);
}

// A child: what reelquill-export does with a project file (read it, inflate project.json, export).
int export_project(const char* project_path, const char* pdf_path) {
    auto start = clock_type::now();
    rq::core::export_options options;
    options.characters = options.locations = options.props = true;
    rq::core::export_request request;
    {
        // As in the tool, the file's text goes once the record is read; the record stays with the request.
        auto file = rq::core::read_project_path(project_path);
        if (!file) return std::fprintf(stderr, "%s\n", file.error().c_str()), 1;
        request = rq::core::read_project_for_export(file.value(), options);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return write_pdf(std::move(request), pdf_path, start, static_cast<double>(usage.ru_maxrss) / 1024.0);
}

// Runs the exports from a small process, so that a child's peak memory (which counts what it
// shared with its parent when it started) is its own.
int drive(const std::string& folder, int runs, size_t picture_bytes, char** argv);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--payload") == 0) return export_payload(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--project") == 0) return export_project(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--drive") == 0)
        return drive(argv[2], std::atoi(argv[3]), std::stoul(argv[4]), argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;  // --make gives 1: unused

    auto folder = std::filesystem::temp_directory_path() / ("reelquill-export-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::fprintf(stderr, "making the pictures, the payload and the project file...\n");
    size_t picture_bytes = 0;
    {
        workload work = make_workload();
        picture_bytes = work.picture_bytes;
        std::fprintf(stderr, "pictures: JPEG %.1f MiB, PNG %.1f MiB\n", work.jpeg_bytes / 1048576.0,
                     (work.picture_bytes - work.jpeg_bytes) / 1048576.0);
        auto archive = rq::core::write_project_archive(work.project_json, std::time(nullptr));
        if (!archive) return std::fprintf(stderr, "%s\n", archive.error().c_str()), 1;
        const std::string layout = layout_json(work.payload);
        for (auto [name, bytes] : {std::pair<const char*, const std::string*>{"payload.json", &work.payload},
                                   {"layout.json", &layout}, {"project.rqp", &archive.value()}})
            if (auto put = rq::write_file_atomic((folder / name).string(), *bytes); !put)
                return std::fprintf(stderr, "%s\n", put.error().c_str()), 1;
    }
    // --make: the files only, left in the folder (to run jspdf_export.cjs or reelquill-export by hand).
    if (argc > 1 && std::strcmp(argv[1], "--make") == 0) return std::printf("%s\n", folder.c_str()), 0;
    const std::string runs_text = std::to_string(runs), pictures_text = std::to_string(picture_bytes);
    ::execl("/proc/self/exe", argv[0], "--drive", folder.c_str(), runs_text.c_str(), pictures_text.c_str(), nullptr);
    return std::fprintf(stderr, "cannot start the benchmark's driver\n"), 1;
}

namespace {

struct measure {
    std::vector<double> seconds, cpu, mib, flush, read_mib;
    int pages = 0;
};

// One child to its end: its wall time from spawn to exit, processor time and peak resident memory.
bool run_child(const std::vector<std::string>& args, measure& into, bool reports) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> child_argv;
    for (const auto& arg : args) child_argv.push_back(const_cast<char*>(arg.c_str()));
    child_argv.push_back(nullptr);
    auto start = clock_type::now();
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, child_argv[0], &actions, nullptr, child_argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) return ::close(out[0]), false;
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    into.seconds.push_back(std::chrono::duration<double>(clock_type::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    size_t warnings = 0;
    double inner = 0, read_mib = 0;
    if (reports &&
        (std::sscanf(output.c_str(), "%d %zu %lf %lf", &into.pages, &warnings, &inner, &read_mib) != 4 || warnings != 0))
        return false;
    if (reports) into.flush.push_back(inner), into.read_mib.push_back(read_mib);
    auto to_seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    into.cpu.push_back(to_seconds(usage.ru_utime) + to_seconds(usage.ru_stime));
    into.mib.push_back(static_cast<double>(usage.ru_maxrss) / 1024.0);
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string load_average() {
    double load[3] = {};
    if (::getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

int drive(const std::string& folder, int runs, size_t picture_bytes, char** argv) {
    const std::string payload = folder + "/payload.json", project = folder + "/project.rqp",
                      layout = folder + "/layout.json";
    const std::string ours_pdf = folder + "/ours.pdf", project_pdf = folder + "/project.pdf",
                      jspdf_pdf = folder + "/jspdf.pdf";
    const std::string load_before = load_average();
    measure app, tool, jspdf;
    // Turns in the order A B C, A B C, ... so that the machine's changing load falls on all three alike.
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run + 1, runs);
        if (!run_child({"/proc/self/exe", "--payload", payload, ours_pdf}, app, true))
            return std::fprintf(stderr, "the export of the payload failed\n"), 1;
        if (!run_child({"/proc/self/exe", "--project", project, project_pdf}, tool, true))
            return std::fprintf(stderr, "the export of the project file failed\n"), 1;
        if (!run_child({"node", RQ_BENCH_DIR "/jspdf_export.cjs", payload, layout, jspdf_pdf}, jspdf, false))
            return std::fprintf(stderr, "the jsPDF export failed (node and the jspdf package are needed)\n"), 1;
    }
    auto mib_of = [](const std::string& path) { return std::filesystem::file_size(path) / 1048576.0; };
    std::printf(
        "PDF export, %d pages (120 of script, 30 with a 1500 px JPEG and a noisy 1500 px PNG); pictures %.1f MiB, "
        "payload %.1f MiB, project file %.1f MiB; medians of %d interleaved runs; load average %s before, %s after\n",
        app.pages, picture_bytes / 1048576.0, mib_of(payload), mib_of(project), runs, load_before.c_str(),
        load_average().c_str());
    const double base_seconds = median(jspdf.seconds), base_mib = median(jspdf.mib);
    auto line = [&](const char* name, const measure& m, const std::string& pdf) {
        const double seconds = median(m.seconds), mib = median(m.mib);
        std::printf("  %-34s %6.2f s (CPU %5.2f s", name, seconds, median(m.cpu));
        if (!m.flush.empty()) std::printf(", flushing the file %4.2f s", median(m.flush));
        std::printf("), %5.0f MiB peak", mib);
        if (!m.read_mib.empty() && median(m.read_mib) > 0) std::printf(" (%.0f MiB once read)", median(m.read_mib));
        std::printf(", PDF %5.1f MiB", mib_of(pdf));
        if (&m != &jspdf) std::printf(": %.1fx faster than jsPDF, %.0f%% of its memory", base_seconds / seconds,
                                      100.0 * mib / base_mib);
        std::printf("\n");
    };
    line("export_pdf, the payload (the app)", app, ours_pdf);
    line("reelquill-export, the project file", tool, project_pdf);
    line("jsPDF 4, the payload and layout", jspdf, jspdf_pdf);
    std::printf("  target: at least 10x faster than jsPDF, at most 25%% of its memory; times from spawn to exit, each "
                "side flushing its file to disk\n");
    std::filesystem::remove_all(folder);
    (void)argv;
    return 0;
}

}  // namespace
