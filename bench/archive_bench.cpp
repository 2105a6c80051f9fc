// Project archive: saving and opening in the core beside the floor, libdeflate alone on the same bytes.
//
//   archive_bench [ROUNDS] [SIZES_MB...]   default 5 rounds of 10 50 100 200 MB, interleaved A B A B
//   archive_bench --floor FILE.reelquill   one inflate of the file's entry and one deflate of the result
//                                          (level 6), each timed alone; prints JSON (the app benchmark's floor)
//
// The text is a generated project, about 90 % picture data (base64 of noise) and the rest script blocks,
// or the file named by $REELQUILL_BENCH_JSON.
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "project_archive.hpp"
#include "project_reader.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

double time_ms(const std::function<void()>& work) {
    const auto start = clock_type::now();
    work();
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string generated_project(size_t megabytes) {
    const size_t target = megabytes << 20;
    std::string text = R"({"version":2,"metadata":{"title":"Benchmark"},"moodboard":[)";
    text.reserve(target + 4096);
    unsigned state = 12345;
    for (int picture = 0; text.size() < target * 9 / 10; ++picture) {
        text += picture ? "," : "";
        text += R"({"id":")" + std::to_string(picture) + R"(","url":"data:image/jpeg;base64,)";
        for (int i = 0; i < 1'000'000; ++i) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            text.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[state >> 26]);
        }
        text += R"("})";
    }
    text += R"(],"scriptContent":{"type":"doc","content":[)";
    while (text.size() < target)
        text += R"({"type":"action","content":[{"type":"text","text":"He looks out of the window at the rain."}]},)";
    text += R"({"type":"paragraph"}]}})";
    return text;
}

struct libdeflate_floor {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    ~libdeflate_floor() {
        libdeflate_free_compressor(compressor);
        libdeflate_free_decompressor(decompressor);
    }
    // Deflate alone, into a buffer of the bound, as the archive writer has it.
    std::string deflate(const std::string& text) const {
        std::string out(libdeflate_deflate_compress_bound(compressor, text.size()), '\0');
        out.resize(libdeflate_deflate_compress(compressor, text.data(), text.size(), out.data(), out.size()));
        return out;
    }
    // Inflate alone into a buffer of the known size.
    std::string inflate(const std::string& stream, size_t size) const {
        std::string out(size, '\0');
        libdeflate_deflate_decompress(decompressor, stream.data(), stream.size(), out.data(), size, nullptr);
        return out;
    }
};

// The entry's DEFLATE stream of an archive this writer made (one entry, right after its 42-byte header).
std::string stream_of(const std::string& archive) {
    const auto packed = static_cast<unsigned char>(archive[18]) | static_cast<unsigned char>(archive[19]) << 8 |
                        static_cast<unsigned char>(archive[20]) << 16 | static_cast<size_t>(static_cast<unsigned char>(archive[21])) << 24;
    return archive.substr(42, packed);
}

int floor_of_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto text = rq::core::read_project_archive(archive);
    if (!text) {
        std::fprintf(stderr, "%s: %s\n", path, text.error().c_str());
        return 1;
    }
    const libdeflate_floor floor;
    const std::string stream = floor.deflate(text.value());
    std::string out;
    const double inflate = time_ms([&] { out = floor.inflate(stream, text.value().size()); });
    const double deflate = time_ms([&] { out = floor.deflate(text.value()); });
    std::printf("{\"inflate_ms\":%.2f,\"deflate_ms\":%.2f,\"bytes\":%zu}\n", inflate, deflate, text.value().size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--floor") return floor_of_file(argv[2]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<size_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(static_cast<size_t>(std::atoi(argv[i])));
    if (sizes.empty()) sizes = {10, 50, 100, 200};
    const char* given = std::getenv("REELQUILL_BENCH_JSON");
    if (given) sizes = {0};

    std::printf("Project archive in the core beside libdeflate alone (level 6), medians of %d interleaved rounds\n",
                rounds);
    std::printf("%8s  %10s %10s %10s %6s  %10s %10s %6s  %12s  %s\n", "MB", "save", "1 thread", "deflate", "ratio", "open",
                "inflate", "ratio", "open+parse", "load average");
    const libdeflate_floor floor;
    for (size_t megabytes : sizes) {
        std::string text;
        if (given) {
            std::ifstream in(given, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            text = generated_project(megabytes);
        }
        const std::string archive = rq::core::write_project_archive(text, 0).value();
        const std::string stream = stream_of(archive);
        std::vector<double> save, save_one, deflate, open, inflate, parse;
        for (int round = 0; round < rounds; ++round) {
            // A B A B: each figure beside its floor, taken right after it on the same bytes.
            save.push_back(time_ms([&] { (void)rq::core::write_project_archive(text, 0); }));
            deflate.push_back(time_ms([&] { (void)floor.deflate(text); }));
            save_one.push_back(time_ms([&] { (void)rq::core::write_project_archive(text, 0, 1); }));
            open.push_back(time_ms([&] { (void)rq::core::read_project_archive(archive); }));
            inflate.push_back(time_ms([&] { (void)floor.inflate(stream, text.size()); }));
            parse.push_back(time_ms([&] { (void)rq::core::read_project_bytes(archive); }));
        }
        const double s = median(save), d = median(deflate), o = median(open), i = median(inflate);
        std::printf("%8.0f  %8.0f ms %7.0f ms %7.0f ms %5.2fx  %7.0f ms %7.0f ms %5.2fx  %9.0f ms  %s\n",
                    static_cast<double>(text.size()) / 1048576.0, s, median(save_one), d, s / d, o, i, o / i, median(parse),
                    load_average().c_str());
        std::fflush(stdout);
    }
    std::printf("save: the archive in memory (deflate in pieces on every core, CRC, headers); 1 thread: the same\n"
                "deflating its pieces one after another; open: the entry inflated and its CRC checked;\n"
                "open+parse: the project reader as the host's open_project runs it (UTF-8 check, JSON parse, limits).\n");
    return 0;
}
