#pragma once
// Automatic (CONT'D): a cue whose character also spoke the speech before it in the same scene, with
// nothing but action between, prints with " (CONT'D)" after it. Only the printed text gets it; the
// stored script is never changed.

#include <string>
#include <string_view>
#include <vector>

#include "script_document.hpp"

namespace rq::core {

inline constexpr std::u32string_view contd_mark = U"(CONT'D)";

// The speaker a cue names: its printed text in capitals, without notes, without the parenthesised
// extensions ("(V.O.)", "(CONT'D)") and the spaces around them. Empty for a cue of nothing else.
std::u32string cue_speaker(std::string_view cue_text);

// Whether a cue's text already carries a (CONT'D) of its own (any letter case, straight or curly apostrophe).
bool has_written_contd(std::u32string_view cue_text);

// For each block of the document: true for a cue that gets the automatic (CONT'D). A scene heading,
// a transition, a shot or another character's cue ends the run; action (and what prints as action),
// synopses, notes and page breaks do not. The second cue of a dual dialogue never gets it.
std::vector<bool> continued_cues(const script_document& document);

// A copy with " (CONT'D)" after each such cue's text, for the exporters that print the block text as it is.
script_document with_continued_cues(const script_document& document);

}  // namespace rq::core
