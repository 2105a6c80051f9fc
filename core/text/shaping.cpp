/*
 * Turns one line of text into runs ready to draw. shape_line first asks FriBidi for each
 * character's bidi level under the given paragraph direction. It then gives each character a
 * script, letting shared characters take their neighbours' script, and picks a face for each
 * character: none for plain left-to-right text that the page fonts set. Equal neighbours are
 * grouped into runs, the runs are put in visual order, and each face run is shaped by HarfBuzz
 * into glyphs measured in points. line_width measures a line that needs no shaping without FriBidi
 * or HarfBuzz.
 */
#include "text/shaping.hpp"

#include <fribidi.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

namespace rq::core::text {
namespace {

hb_unicode_funcs_t* unicode() { return hb_unicode_funcs_get_default(); }

// General categories Mn, Mc and Me: characters drawn on or beside the character before them.
bool is_mark(char32_t c) {
    switch (hb_unicode_general_category(unicode(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// Joiners, variation selectors and bidi controls: they steer shaping and ordering but draw nothing.
bool is_invisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x034F;
}

// Characters the page's own fonts (the standard fonts, Courier Prime, the bundled DejaVu) set one to a
// column: Latin, Greek and Cyrillic letters without combining marks, punctuation and the common symbols.
bool plain(char32_t c) {
    if (c < 0x0300) return true;
    if (c < 0x0370) return false;  // combining diacritical marks
    if (c < 0x0483) return true;
    if (c < 0x048A) return false;  // Cyrillic combining marks
    if (c < 0x0530) return true;
    if (c >= 0x1E00 && c < 0x2000) return true;  // Latin Extended Additional, Greek Extended
    if (c >= 0x2000 && c < 0x20D0) return !is_invisible(c);
    return c >= 0x2100 && c < 0x2E80;  // letterlike symbols, arrows, maths, box drawing, dingbats
}

// Pictographs, emoticons, flags and the rest of the emoji planes: drawn in colour where a colour font is installed.
bool is_pictograph(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }

// Common, Inherited and Unknown are what hb_unicode_script gives shared characters such as digits,
// spaces, punctuation and marks; the script passes below make these take a neighbour's script.
bool is_real_script(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// The scripts the monospaced squeeze below may apply to: the three the page fonts cover, plus no
// real script at all.
bool is_latin_like(hb_script_t script) {
    return !is_real_script(script) || script == HB_SCRIPT_LATIN || script == HB_SCRIPT_GREEK ||
           script == HB_SCRIPT_CYRILLIC;
}

// Any fallback other than mono_bold, sans and sans_bold counts as plain mono.
font_role role_of(pdf_font font) {
    switch (fallback_font(font)) {
        case bundled_font::mono_bold:
            return font_role::mono_bold;
        case bundled_font::sans:
            return font_role::sans;
        case bundled_font::sans_bold:
            return font_role::sans_bold;
        default:
            return font_role::mono;
    }
}

// Only these three Courier fonts count as italic here, so an italic request on any other page font
// gets no synthetic slant.
bool is_italic(pdf_font font) {
    return font == pdf_font::courier_oblique || font == pdf_font::courier_prime_italic ||
           font == pdf_font::courier_prime_bold_italic;
}

// Courier fonts take 600 units for every character and other page fonts their advance for each
// character, in thousandths of the size. Example: five characters of Courier at 12 pt give 5 × 600
// × 12 / 1000 = 36 pt.
double plain_width(pdf_font font, double size_pt, std::u32string_view text) {
    double units = 0;
    for (char32_t c : text) units += is_courier(font) ? 600 : advance(font, c);
    return units * size_pt / 1000;
}

// Only Han, Hiragana, Katakana and Hangul runs get a language tag, so HarfBuzz can take the
// regional glyph forms; every other script gets the process default language.
hb_language_t language_for(hb_script_t script, hb_script_t flavour) {
    if (script != HB_SCRIPT_HAN && script != HB_SCRIPT_HIRAGANA && script != HB_SCRIPT_KATAKANA &&
        script != HB_SCRIPT_HANGUL)
        return hb_language_get_default();
    // Kana runs are Japanese. Han follows the line's flavour: Hiragana flavour gives ja, Hangul
    // flavour gives ko, and Han flavour (no kana or Hangul in the line) gives zh.
    const char* tag = flavour == HB_SCRIPT_HIRAGANA || script != HB_SCRIPT_HAN ? "ja" : flavour == HB_SCRIPT_HANGUL ? "ko" : "zh";
    // Hangul is Korean whatever the flavour, overriding the non-Han test above that would have
    // made it ja.
    if (script == HB_SCRIPT_HANGUL) tag = "ko";
    return hb_language_from_string(tag, -1);
}

// One character's place in the line: how it is drawn and which run it belongs to.
struct slot {
    // Null means the page font draws the character as plain text.
    const font_face* face = nullptr;
    bool skip = false;  // drawn by nothing
    hb_script_t script = HB_SCRIPT_COMMON;
    FriBidiLevel level = 0;
    // style_mark bits; runs split where these change.
    unsigned char marks = 0;
};

// A stretch [start, end) of the line whose slots agree, not yet shaped.
struct pending_run {
    size_t start, end;
    slot kind;
};

}  // namespace

bool needs_shaping(std::u32string_view text) {
    for (char32_t c : text)
        if (!plain(c)) return true;
    return false;
}

// Neutral and weak characters are passed over; text with no strong character counts as left to
// right.
bool starts_right_to_left(std::u32string_view text) {
    for (char32_t c : text) {
        const FriBidiCharType type = fribidi_get_bidi_type(c);
        if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type);
    }
    return false;
}

shaped_line shape_line(std::u32string_view line, pdf_font font, double size_pt, bool rtl,
                       std::span<const unsigned char> marks) {
    shaped_line out;
    const size_t n = line.size();
    // An empty line has no runs and a width of zero.
    if (n == 0) return out;
    const auto* chars = reinterpret_cast<const FriBidiChar*>(line.data());

    // Bidi levels, with the block's direction for the paragraph.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n, rtl ? 1 : 0);
    fribidi_get_bidi_types(chars, static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(chars, static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // When FriBidi returns zero, every character takes the paragraph's level instead.
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n), &base,
                                             levels.data()))
        std::fill(levels.begin(), levels.end(), rtl ? 1 : 0);

    // Scripts: marks, spaces and punctuation belong to the script around them.
    std::vector<hb_script_t> raw(n), script(n);
    // The line's CJK flavour: any kana makes it Japanese, otherwise any Hangul makes it Korean,
    // otherwise it stays Chinese. Kana wins even when Hangul comes first, because the Hangul test
    // only moves the flavour away from Han.
    hb_script_t flavour = HB_SCRIPT_HAN;
    for (size_t i = 0; i < n; ++i) {
        raw[i] = hb_unicode_script(unicode(), line[i]);
        if (raw[i] == HB_SCRIPT_HIRAGANA || raw[i] == HB_SCRIPT_KATAKANA) flavour = HB_SCRIPT_HIRAGANA;
        if (raw[i] == HB_SCRIPT_HANGUL && flavour == HB_SCRIPT_HAN) flavour = HB_SCRIPT_HANGUL;
    }
    hb_script_t last = HB_SCRIPT_COMMON;
    // Forward pass: a shared character takes the last real script before it. Example: in "abc, אב"
    // the comma and the space become Latin.
    for (size_t i = 0; i < n; ++i) script[i] = is_real_script(raw[i]) ? (last = raw[i]) : last;
    last = HB_SCRIPT_COMMON;
    // Backward pass for shared characters that are still without a real script, those before the
    // line's first real script: they take the next real script after them. A line of only digits
    // and spaces stays Common throughout.
    for (size_t i = n; i-- > 0;) {
        if (is_real_script(raw[i])) last = raw[i];
        if (!is_real_script(script[i])) script[i] = last;
    }

    // With no marks the whole line uses `font`; otherwise each character's bold and italic bits
    // pick the styled variant.
    auto font_of = [&](unsigned char m) {
        return marks.empty() ? font : with_style(font, m & mark_bold, m & mark_italic);
    };
    auto mark_of = [&](size_t i) -> unsigned char { return i < marks.size() ? marks[i] : 0; };
    // The faces this line has used so far, asked first: the catalogue's lookup takes a lock.
    std::vector<std::tuple<hb_script_t, font_role, const font_face*>> used;
    // Searches `used` first for a face already chosen for this script and role that covers `c`. A
    // null result is not remembered, so each missing character asks the catalogue again.
    auto face_of = [&](hb_script_t for_script, char32_t c, font_role role) -> const font_face* {
        for (const auto& [known, known_role, face] : used)
            if (known == for_script && known_role == role && face->covers(c)) return face;
        const font_face* face = face_for(for_script, c, role, flavour);
        if (face) used.emplace_back(for_script, role, face);
        return face;
    };
    // A set, so each missing script is reported once, in ascending order.
    std::set<hb_script_t> missing;
    const font_face* emoji = nullptr;
    // The emoji face is looked up at most once per line, at the first pictograph, whether or not
    // one is installed.
    bool emoji_sought = false;
    std::vector<slot> slots(n);
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = line[i];
        slot& s = slots[i];
        s.level = levels[i];
        s.script = script[i];
        // A mark or joiner keeps its cluster's style, so a cluster is never cut in two.
        s.marks = i > 0 && (is_mark(c) || is_invisible(c)) ? slots[i - 1].marks : mark_of(i);
        const bool mark_follows = i + 1 < n && is_mark(line[i + 1]);
        // Invisible characters, and marks following a character that nothing draws, never pick a
        // face of their own.
        if (is_invisible(c) || (is_mark(c) && i > 0 && slots[i - 1].skip)) {
            // Drawn with the character before it, or by nothing when that one is plain.
            if (i > 0 && slots[i - 1].face && !slots[i - 1].skip) {
                // Copies the whole slot, so the character joins its base's run, but it keeps its
                // own bidi level.
                s = slots[i - 1];
                s.level = levels[i];
            } else {
                s.skip = true;
            }
            continue;
        }
        // A plain character at an even (left-to-right) level with no mark after it stays with the
        // page font. In a right-to-left stretch, or before a mark, it goes to a catalogue face so
        // it is shaped together with its neighbours.
        if (plain(c) && !mark_follows && levels[i] % 2 == 0) continue;
        // A mark that its base's face covers stays in that face and takes the base's script.
        if (is_mark(c) && i > 0 && slots[i - 1].face && slots[i - 1].face->covers(c)) {
            s.face = slots[i - 1].face;
            s.script = slots[i - 1].script;
            continue;
        }
        // A pictograph goes to the colour face when that face has it; otherwise it falls through
        // to the catalogue like any other character.
        if (is_pictograph(c)) {
            if (!emoji_sought) emoji = colour_emoji_face(), emoji_sought = true;
            if (emoji && emoji->covers(c)) {
                s.face = emoji;
                continue;
            }
        }
        const font_role role = role_of(font_of(s.marks));
        s.face = face_of(script[i], c, role);
        // raw and script differ only for shared characters, so this asks again under the
        // character's own Common, Inherited or Unknown script.
        if (!s.face && raw[i] != script[i]) s.face = face_of(raw[i], c, role);
        if (!s.face) {
            // Reported under the character's own script when it has one, else under the script it
            // took from its neighbours.
            missing.insert(is_real_script(raw[i]) ? raw[i] : script[i]);
            // With no face, a mark is dropped, and any other character keeps a null face, so it is
            // measured and drawn as plain page-font text.
            if (!plain(c)) s.skip = is_mark(c);
        }
    }
    out.missing.assign(missing.begin(), missing.end());

    // Runs of one level, one face and one script, in logical order.
    std::vector<pending_run> runs;
    for (size_t i = 0; i < n; ++i) {
        const slot& s = slots[i];
        if (!runs.empty()) {
            const slot& k = runs.back().kind;
            // Script is compared only for face runs, because one HarfBuzz buffer takes one script.
            if (k.level == s.level && k.face == s.face && k.skip == s.skip && k.marks == s.marks &&
                (!s.face || k.script == s.script)) {
                runs.back().end = i + 1;
                continue;
            }
        }
        runs.push_back({i, i + 1, s});
    }
    // Visual order (rule L2): from the highest level down to the lowest odd one, reverse every
    // stretch of runs at that level or above.
    int highest = 0, lowest_odd = 255;
    // lowest_odd stays 255 when no run is right to left, so the reversal loop below does nothing.
    for (const auto& run : runs) {
        highest = std::max(highest, int(run.kind.level));
        if (run.kind.level % 2) lowest_odd = std::min(lowest_odd, int(run.kind.level));
    }
    // Example: runs A B C D E at levels 0 1 1 2 0. At level 2, D alone is reversed; at level 1, B
    // C D become D C B, giving A D C B E.
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].kind.level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].kind.level >= level) ++j;
            std::reverse(runs.begin() + long(i), runs.begin() + long(j));
            i = j;
        }
    }

    // One buffer a thread, reused: lines are measured many times over while a script is laid out.
    static thread_local std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> owned(hb_buffer_create(),
                                                                                       &hb_buffer_destroy);
    hb_buffer_t* buffer = owned.get();
    for (const auto& run : runs) {
        // Skipped runs draw nothing and add no width.
        if (run.kind.skip) continue;
        shaped_run& drawn = out.runs.emplace_back();
        drawn.start = run.start;
        drawn.text.assign(line.substr(run.start, run.end - run.start));
        drawn.rtl = run.kind.level % 2 == 1;
        drawn.marks = run.kind.marks;
        drawn.font = font_of(run.kind.marks);
        // A page-font run is measured by sum and carries no glyphs.
        if (!run.kind.face) {
            drawn.width = plain_width(drawn.font, size_pt, drawn.text);
            out.width += drawn.width;
            continue;
        }
        const font_face& face = *run.kind.face;
        drawn.face = &face;
        const font_role role = role_of(drawn.font);
        // Colour faces never get synthetic bold or italic, because their glyphs are pictures.
        drawn.synthetic_bold = (role == font_role::mono_bold || role == font_role::sans_bold) && !face.bold && !face.colour;
        drawn.synthetic_italic = is_italic(drawn.font) && !face.italic && !face.colour;
        const bool mono = role == font_role::mono || role == font_role::mono_bold;
        // Squeezes a Latin-like run in a monospaced role, on a face whose PostScript name contains
        // Mono, so that its zero is 0.6 em wide. Example: units_per_em 2048 and digit_advance 1233
        // give 0.6 × 2048 / 1233 ≈ 0.997.
        if (mono && is_latin_like(run.kind.script) && face.digit_advance > 0 &&
            face.postscript_name.find("Mono") != std::string::npos)
            drawn.horizontal_scale = 0.6 * face.units_per_em / face.digit_advance;
        hb_buffer_clear_contents(buffer);
        // The whole line goes in as context and only the run's slice is shaped, so contextual
        // forms see their neighbours and each glyph's cluster indexes the line, not the run.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(line.data()), static_cast<int>(n),
                            static_cast<unsigned>(run.start), static_cast<int>(run.end - run.start));
        hb_buffer_set_direction(buffer, drawn.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        // Runs with no real script are shaped as Latin.
        hb_buffer_set_script(buffer, is_real_script(run.kind.script) ? run.kind.script : HB_SCRIPT_LATIN);
        hb_buffer_set_language(buffer, language_for(run.kind.script, flavour));
        hb_shape(face.font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
        // The face's font is scaled to font units, so HarfBuzz positions come back in units and
        // become points through size / units_per_em.
        const double scale = size_pt / face.units_per_em;
        const double x_scale = scale * drawn.horizontal_scale;
        std::vector<size_t> clusters;
        // The sorted cluster starts give each glyph its cluster's end: the next larger start, or
        // the run's end for the last cluster. All glyphs of one cluster share that end.
        for (unsigned g = 0; g < count; ++g) clusters.push_back(info[g].cluster);
        std::sort(clusters.begin(), clusters.end());
        double pen = 0;
        for (unsigned g = 0; g < count; ++g) {
            const size_t cluster = info[g].cluster;
            auto next = std::upper_bound(clusters.begin(), clusters.end(), cluster);
            // The x offset shifts the glyph without moving the pen; only x_advance moves the pen.
            // Vertical offsets are not squeezed.
            drawn.glyphs.push_back({info[g].codepoint, pen + position[g].x_offset * x_scale, position[g].y_offset * scale,
                                    position[g].x_advance * x_scale, cluster, next == clusters.end() ? run.end : *next});
            pen += position[g].x_advance * x_scale;
        }
        drawn.width = pen;
        out.width += pen;
    }
    return out;
}

double shaped_width(std::u32string_view line, pdf_font font, double size_pt) {
    // Direction comes from the line's own first strong character, and the line is shaped even when
    // every character is plain.
    return shape_line(line, font, size_pt, starts_right_to_left(line)).width;
}

double line_width(std::u32string_view line, pdf_font font, double size_pt, bool rtl) {
    // A line needing no shaping is summed from the page font's widths without FriBidi or HarfBuzz.
    return needs_shaping(line) ? shape_line(line, font, size_pt, rtl).width : plain_width(font, size_pt, line);
}

}  // namespace rq::core::text
