// Project archive throughput: writing and reading a project's JSON text as the archive, beside
// zlib compressing and decompressing the same bytes alone (the floor).
// The text comes from the file named by $REELQUILL_BENCH_JSON, else a generated 50 MB project.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "project_archive.hpp"

namespace {

// About 90 % picture data, as a project with a mood board full of photos.
std::string generated_project() {
    std::string text = R"({"version":2,"metadata":{"title":"Benchmark"},"moodboard":[)";
    unsigned state = 12345;
    for (int picture = 0; picture < 45; ++picture) {
        text += picture ? "," : "";
        text += R"({"id":")" + std::to_string(picture) + R"(","url":"data:image/jpeg;base64,)";
        for (int i = 0; i < 1'000'000; ++i) {
            state = state * 1103515245u + 12345u;
            text.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(state >> 16) & 63]);
        }
        text += R"("})";
    }
    text += R"(],"scriptContent":{"type":"doc","content":[)";
    while (text.size() < 50u * 1024 * 1024)
        text += R"({"type":"action","content":[{"type":"text","text":"He looks out of the window at the rain."}]},)";
    text += R"({"type":"paragraph"}]}})";
    return text;
}

const std::string& project_text() {
    static const std::string text = [] {
        if (const char* path = std::getenv("REELQUILL_BENCH_JSON")) {
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return generated_project();
    }();
    return text;
}

void BM_WriteArchive(benchmark::State& state) {
    const auto& text = project_text();
    for (auto _ : state) benchmark::DoNotOptimize(rq::core::write_project_archive(text, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ReadArchive(benchmark::State& state) {
    const auto& text = project_text();
    const std::string archive = rq::core::write_project_archive(text, 0).value();
    for (auto _ : state) benchmark::DoNotOptimize(rq::core::read_project_archive(archive));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ZlibDeflateAlone(benchmark::State& state) {
    const auto& text = project_text();
    std::string out(compressBound(text.size()), '\0');
    for (auto _ : state) {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        deflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ZlibInflateAlone(benchmark::State& state) {
    const auto& text = project_text();
    std::string packed(compressBound(text.size()), '\0');
    uLongf packed_size = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 6);
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed_size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibDeflateAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibInflateAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
