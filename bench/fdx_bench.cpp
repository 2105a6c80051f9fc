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
    script.title.title = "THE LONG NIGHT";
    script.title.credit = "Written by";
    script.title.author = "A. Writer";
    script.title.contact = "1 Road\nTown\nwriter@example.com";
    script.title.draft_date = "March 3, 2026";
    auto& out = script.document.blocks;
    int scene = 0;
    for (const auto& kind : kinds) {
        script_block block{.type = kind, .text = {}};
        if (kind == "sceneHeading") {
            block.text = std::string(random.next() < 0.5 ? "INT. " : "EXT. ") + random.pick(places) + " - " +
                         random.pick(times);
            block.scene_number = std::to_string(++scene);
        } else if (kind == "character") {
            block.text = random.pick(names);
            // Every tenth speech answers the one before it side by side.
            block.dual = !out.empty() && out.back().type == "dialogue" && random.next() < 0.1;
        } else if (kind == "parenthetical") {
            block.text = random.pick(moods);
        } else if (kind == "transition") {
            block.text = random.pick(transitions);
        } else {
            const double share = (kind == "action" ? 2 : 1) * (0.5 + random.next());
            const int count = std::max(1, static_cast<int>(std::lround(words_per_share * share)));
            for (int w = 0; w < count; ++w) {
                block.text += w ? " " : "";
                block.text += random.pick(vocabulary);
                if (w % 9 == 8) block.text += ".";
            }
            block.text += ".";
            if (kind == "action" && random.next() < 0.2) block.styles.push_back({0, 3, text_style::bold});
            if (random.next() < 0.05) block.text += " [[check this]]";
        }
        out.push_back(std::move(block));
    }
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
