// Fountain in and out for a 120-page screenplay (3,000 blocks, 25,000 words, in the rhythm of
// bench/scriptGenerator.ts, with some emphasis, notes and scene numbers): reading the text into the
// script, and writing the script back. Medians over repetitions; figures only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/fountain.hpp"
#include "screenplay_generator.hpp"

namespace {

using rq::core::interchange_script;
using rq::core::script_block;
using rq::core::text_style;

// The shared screenplay with a title page, scene numbers, now and then a word in italics or bold and a note.
interchange_script screenplay() {
    interchange_script script;
    script.title.title = "The Benchmark";
    script.title.author = "Nobody";
    script.title.contact = "1 Example Road\nNowhere";
    int scenes = 0;
    script.document = rq::bench::screenplay(3000, 25000, [&](script_block& block, const auto&, auto& random) {
        if (block.type == "sceneHeading") block.scene_number = std::to_string(++scenes);
        if (block.type != "action" && block.type != "dialogue") return;
        // The words are ASCII: bytes are code points.
        for (size_t begin = 0; begin < block.text.size();) {
            size_t end = block.text.find_first_of(" .", begin);
            if (end == std::string::npos) end = block.text.size();
            if (end > begin && random.next() < 0.03)
                block.styles.push_back({begin, end, random.next() < 0.5 ? text_style::italic : text_style::bold});
            begin = end + 1;
        }
        if (random.next() < 0.05) block.text += " [[check this]]";
    });
    return script;
}

void BM_ReadFountain(benchmark::State& state) {
    const std::string text = rq::core::write_fountain(screenplay());
    size_t blocks = 0;
    for (auto _ : state) {
        auto script = rq::core::read_fountain(text);
        if (!script) state.SkipWithError(script.error().c_str());
        blocks = script.value().document.blocks.size();
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_WriteFountain(benchmark::State& state) {
    const interchange_script script = screenplay();
    size_t bytes = 0;
    for (auto _ : state) bytes = rq::core::write_fountain(script).size();
    state.counters["blocks"] = static_cast<double>(script.document.blocks.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_ReadFountain)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteFountain)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
