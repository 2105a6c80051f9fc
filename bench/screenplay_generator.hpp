#pragma once
// The 120-page screenplay the C++ benchmarks work on: 3,000 blocks and 25,000 words in the rhythm of
// bench/scriptGenerator.ts (scenes of a heading, an action, three to eight speeches and now and then a
// transition). Each benchmark may dress the blocks further (emphasis, notes, dual cues) through `dress`,
// which sees each finished block with the blocks before it and the same random source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script_document.hpp"

namespace rq::bench {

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

using block_dresser = std::function<void(core::script_block& block, const std::vector<core::script_block>& before,
                                         random_source& random)>;

inline core::script_document screenplay(int blocks = 3000, int words = 25000, const block_dresser& dress = {}) {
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
    // About `words` words over the action (twice the share) and dialogue blocks.
    int free_blocks = 0;
    for (const auto& kind : kinds) free_blocks += kind == "action" ? 2 : kind == "dialogue" ? 1 : 0;
    const double words_per_share = static_cast<double>(words) / free_blocks;
    core::script_document document;
    for (const auto& kind : kinds) {
        core::script_block block{.type = kind, .text = {}};
        if (kind == "sceneHeading") {
            block.text = std::string(random.next() < 0.5 ? "INT. " : "EXT. ") + random.pick(places) + " - " +
                         random.pick(times);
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
                block.text += w ? " " : "";
                block.text += random.pick(vocabulary);
                if (w % 9 == 8) block.text += ".";  // sentences, where the pages may break
            }
            block.text += ".";
        }
        if (dress) dress(block, document.blocks, random);
        document.blocks.push_back(std::move(block));
    }
    return document;
}

}  // namespace rq::bench
