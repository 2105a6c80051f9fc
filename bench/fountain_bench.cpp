// Fountain in and out for a 120-page screenplay (3,000 blocks, 25,000 words, in the rhythm of
// bench/scriptGenerator.ts, with some emphasis, notes and scene numbers): reading the text into the
// script, and writing the script back. Medians over repetitions; figures only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/fountain.hpp"

namespace {

using rq::core::interchange_script;
using rq::core::script_block;
using rq::core::text_style;

// Mulberry32, as the interface's generator uses.
class random_source {
public:
    explicit random_source(uint32_t seed) : m_state(seed) {}
    double next() {
        m_state += 0x6d2b79f5u;
        uint32_t t = m_state;
        t = (t ^ (t >> 15)) * (t | 1);
        t ^= t + (t ^ (t >> 7)) * (t | 61);
        return (t ^ (t >> 14)) / 4294967296.0;
    }
    template <class T, size_t N>
    const T& pick(const T (&list)[N]) {
        return list[static_cast<size_t>(next() * N)];
    }

private:
    uint32_t m_state;
};

interchange_script screenplay(int blocks = 3000, int words = 25000) {
    static const char* places[] = {"KITCHEN", "POLICE STATION", "ROOFTOP", "CAR", "DINER", "WAREHOUSE", "PARK"};
    static const char* times[] = {"DAY", "NIGHT", "DUSK", "MORNING", "LATER", "CONTINUOUS"};
    static const char* names[] = {"JOHN", "MARIA", "DETECTIVE HALE", "OLD MAN", "SARAH", "VICTOR"};
    static const char* moods[] = {"(sighs)", "(quietly)", "(beat)", "(to Maria)", "(laughing)", "(under his breath)"};
    static const char* transitions[] = {"CUT TO:", "DISSOLVE TO:", "SMASH CUT TO:", "MATCH CUT TO:"};
    static const char* vocabulary[] = {"the", "a", "rain", "light", "door", "window", "street", "coffee", "table",
                                       "phone", "night", "hand", "voice", "silence", "looks", "turns", "walks",
                                       "stops", "waits", "listens", "slowly", "quietly", "again", "still", "never",
                                       "old", "cold", "empty", "you", "I", "know", "think", "remember", "leave"};
    random_source random(1);
    std::vector<std::string> kinds;
    while (static_cast<int>(kinds.size()) < blocks) {
        kinds.insert(kinds.end(), {"sceneHeading", "action"});
        for (int e = 3 + static_cast<int>(random.next() * 6); e > 0; --e) {
            kinds.push_back("character");
            if (random.next() < 0.25) kinds.push_back("parenthetical");
            kinds.push_back("dialogue");
            if (random.next() < 0.3) kinds.push_back("action");
        }
        if (random.next() < 0.3) kinds.push_back("transition");
    }
    kinds.resize(static_cast<size_t>(blocks));
    int free_blocks = 0;
    for (const auto& kind : kinds) free_blocks += kind == "action" ? 2 : kind == "dialogue" ? 1 : 0;
    const double words_per_share = static_cast<double>(words) / free_blocks;
    interchange_script script;
    script.title.title = "The Benchmark";
    script.title.author = "Nobody";
    script.title.contact = "1 Example Road\nNowhere";
    int scenes = 0;
    for (const auto& kind : kinds) {
        script_block block;
        block.type = kind;
        if (kind == "sceneHeading") {
            block.text = std::string(random.next() < 0.5 ? "INT. " : "EXT. ") + random.pick(places) + " - " + random.pick(times);
            block.scene_number = std::to_string(++scenes);
        } else if (kind == "character") {
            block.text = random.pick(names);
        } else if (kind == "parenthetical") {
            block.text = random.pick(moods);
        } else if (kind == "transition") {
            block.text = random.pick(transitions);
        } else {
            const double share = (kind == "action" ? 2 : 1) * (0.5 + random.next());
            const int count = std::max(1, static_cast<int>(std::lround(words_per_share * share)));
            for (int w = 0; w < count; ++w) {
                if (w) block.text += ' ';
                const size_t begin = block.text.size();
                block.text += random.pick(vocabulary);
                // Now and then a word in italics or bold (the words are ASCII: bytes are code points).
                if (random.next() < 0.03)
                    block.styles.push_back({begin, block.text.size(), random.next() < 0.5 ? text_style::italic : text_style::bold});
                if (w % 9 == 8) block.text += ".";
            }
            block.text += random.next() < 0.05 ? ". [[check this]]" : ".";
        }
        script.document.blocks.push_back(std::move(block));
    }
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
