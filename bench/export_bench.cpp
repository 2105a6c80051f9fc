// PDF export of the 150-page document: 120 pages of script and 30 pages each holding a 1500 px
// JPEG and a 1500 px PNG, all made here. Each run is a child process doing what the host does for
// export_pdf (read the payload, parse, lay out, write the file atomically), so its time and peak
// memory are the export's own. Figures only, printed beside the jsPDF anchor; never pass/fail.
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
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "export_payload.hpp"
#include "file_service.hpp"
#include "pdf_export.hpp"
#include "pdf_layout.hpp"

namespace {

constexpr int side = 1500;
constexpr double anchor_seconds = 5.7;
constexpr double anchor_mib = 971;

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
    std::uniform_int_distribution<int> noise(-6, 6);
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

std::string png(int seed) {
    auto rgb = picture(seed, false);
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

std::string make_payload(size_t& picture_bytes) {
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
    std::string payload = R"({"title":"Benchmark","document":)" + document_json(blocks, low) +
                          R"(,"options":{"includeCharacters":true,"includeLocations":true,"includeProps":true})";
    // Twelve description lines keep two entries, a JPEG then a PNG, on each list page.
    std::string description;
    for (int line = 0; line < 12; ++line)
        description += (line ? "\n" : "") + std::string("Notes for line ") + std::to_string(line);
    int seed = 0;
    picture_bytes = 0;
    for (const char* list : {"characters", "locations", "props"}) {
        payload += std::string(",\"") + list + "\":[";
        for (int entry = 0; entry < 20; ++entry, ++seed) {
            const bool is_jpeg = entry % 2 == 0;
            std::string bytes = is_jpeg ? jpeg(seed) : png(seed);
            picture_bytes += bytes.size();
            payload += std::string(entry ? "," : "") + R"({"name":"Entry )" + std::to_string(seed) +
                       R"(","photoDataUrl":"data:)" + (is_jpeg ? "image/jpeg" : "image/png") + ";base64," +
                       base64(bytes) + R"(","description":)" + json_text(description) + "}";
        }
        payload += "]";
    }
    return payload + "}";
}

// The child: what the host's export_pdf does with a payload it received.
int run_export(const char* payload_path, const char* pdf_path) {
    auto start = std::chrono::steady_clock::now();
    auto body = rq::read_file(payload_path);
    if (!body) return std::fprintf(stderr, "%s\n", body.error().c_str()), 1;
    auto request = rq::core::parse_export_payload(std::move(body).value());
    if (!request) return std::fprintf(stderr, "%s\n", request.error().c_str()), 1;
    int pages = 0;
    size_t warnings = 0;
    auto exported = start;
    auto written = rq::write_file_atomic(pdf_path, [&](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
        auto report = rq::core::export_pdf(std::move(request).value(), sink);
        exported = std::chrono::steady_clock::now();
        if (!report) return rq::fail(report.error());
        pages = report.value().pages;
        warnings = report.value().warnings.size();
        return rq::unit{};
    });
    if (!written) return std::fprintf(stderr, "%s\n", written.error().c_str()), 1;
    auto seconds = [&](auto until) { return std::chrono::duration<double>(until - start).count(); };
    std::printf("%d %zu %.4f %.4f\n", pages, warnings, seconds(exported), seconds(std::chrono::steady_clock::now()));
    return 0;
}

// Runs the exports from a small process, so that a child's peak memory (which counts what it
// shared with its parent when it started) is its own.
int drive(const std::string& folder, int runs, size_t picture_bytes, size_t payload_bytes, char** argv);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--export") == 0) return run_export(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "--drive") == 0)
        return drive(argv[2], std::atoi(argv[3]), std::stoul(argv[4]), std::stoul(argv[5]), argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    auto folder = std::filesystem::temp_directory_path() / ("reelquill-export-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    size_t picture_bytes = 0;
    std::fprintf(stderr, "making the payload...\n");
    const std::string payload = make_payload(picture_bytes);
    if (auto put = rq::write_file_atomic((folder / "payload.json").string(), payload); !put)
        return std::fprintf(stderr, "%s\n", put.error().c_str()), 1;
    const std::string runs_text = std::to_string(runs), pictures_text = std::to_string(picture_bytes),
                      payload_text = std::to_string(payload.size());
    ::execl("/proc/self/exe", argv[0], "--drive", folder.c_str(), runs_text.c_str(), pictures_text.c_str(),
            payload_text.c_str(), nullptr);
    return std::fprintf(stderr, "cannot start the benchmark's driver\n"), 1;
}

namespace {

int drive(const std::string& folder, int runs, size_t picture_bytes, size_t payload_bytes, char** argv) {
    const std::string payload_path = folder + "/payload.json", pdf_path = folder + "/out.pdf";
    std::vector<double> wall, inner, durable, cpu, mib;
    int pages = 0;
    for (int run = 0; run < runs; ++run) {
        int out[2];
        if (::pipe(out) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* child_argv[] = {argv[0], "--export", payload_path.c_str(), pdf_path.c_str(), nullptr};
        auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        if (::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, const_cast<char**>(child_argv), environ) != 0)
            return std::fprintf(stderr, "cannot start the export\n"), 1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char line[128] = {};
        ssize_t got = ::read(out[0], line, sizeof line - 1);
        ::close(out[0]);
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        size_t warnings = 0;
        double seconds = 0, committed = 0;
        if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(line, "%d %zu %lf %lf", &pages, &warnings, &seconds, &committed) != 4 || warnings != 0)
            return std::fprintf(stderr, "the export failed\n"), 1;
        inner.push_back(committed);
        durable.push_back(committed - seconds);
        mib.push_back(static_cast<double>(usage.ru_maxrss) / 1024.0);
        auto to_seconds = [](timeval t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        cpu.push_back(to_seconds(usage.ru_utime) + to_seconds(usage.ru_stime));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double seconds = median(wall), peak = median(mib);
    std::printf(
        "PDF export, %d pages (120 of script, 30 with a 1500 px JPEG and a 1500 px PNG); "
        "pictures %.1f MiB, payload %.1f MiB, PDF %.1f MiB; median of %d runs\n",
        pages, picture_bytes / 1048576.0, payload_bytes / 1048576.0, std::filesystem::file_size(pdf_path) / 1048576.0,
        runs);
    std::printf(
        "  ReelQuill: %.2f s with the process start; read, parse, lay out and write %.2f s, of which "
        "flushing the file to disk %.2f s; %.2f s of processor time; %.0f MiB peak\n",
        seconds, median(inner), median(durable), median(cpu), peak);
    std::printf("  jsPDF:     %.1f s, %.0f MiB (anchor)\n", anchor_seconds, anchor_mib);
    std::printf("  %.0fx faster, %.1f%% of the memory (target: 20x faster, 10%%)\n", anchor_seconds / seconds,
                100.0 * peak / anchor_mib);
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace
