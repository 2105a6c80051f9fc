// FDX read and write of a 120-page screenplay (3,000 blocks, 25,000 words, in the rhythm of
// bench/scriptGenerator.ts, with styled words, scene numbers, dual dialogue, notes and a title page),
// beside the floor: pugixml parsing the same file without looking at it. Figures only.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/fdx.hpp"
#include "screenplay_generator.hpp"

namespace {

using rq::core::interchange_script;
using rq::core::script_block;
using rq::core::text_style;

// The shared screenplay with a full title page, scene numbers, dual dialogue, emphasis and notes.
interchange_script screenplay() {
    interchange_script script;
    script.title.title = "THE LONG NIGHT";
    script.title.credit = "Written by";
    script.title.author = "A. Writer";
    script.title.contact = "1 Road\nTown\nwriter@example.com";
    script.title.draft_date = "March 3, 2026";
    int scene = 0;
    script.document = rq::bench::screenplay(3000, 25000, [&](script_block& block, const auto& before, auto& random) {
        if (block.type == "sceneHeading") block.scene_number = std::to_string(++scene);
        // Every tenth speech answers the one before it side by side.
        if (block.type == "character") block.dual = !before.empty() && before.back().type == "dialogue" && random.next() < 0.1;
        if (block.type != "action" && block.type != "dialogue") return;
        if (block.type == "action" && random.next() < 0.2) block.styles.push_back({0, 3, text_style::bold});
        if (random.next() < 0.05) block.text += " [[check this]]";
    });
    return script;
}

void BM_ReadFdx(benchmark::State& state) {
    const std::string xml = rq::core::write_fdx(screenplay());
    size_t blocks = 0;
    for (auto _ : state) {
        auto script = rq::core::read_fdx(xml);
        if (!script) state.SkipWithError(script.error().c_str());
        else blocks = script.value().document.blocks.size();
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["fdx_bytes"] = static_cast<double>(xml.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void BM_WriteFdx(benchmark::State& state) {
    const interchange_script script = screenplay();
    size_t bytes = 0;
    for (auto _ : state) bytes = rq::core::write_fdx(script).size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The floor of reading: the XML parse alone, with the reader's options.
void BM_PugixmlParseOnly(benchmark::State& state) {
    const std::string xml = rq::core::write_fdx(screenplay());
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(xml.data(), xml.size(),
                                                      pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                      pugi::encoding_utf8));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

}  // namespace

BENCHMARK(BM_ReadFdx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFdx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
