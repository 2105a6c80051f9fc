#pragma once
// The fonts that draw what the page's own faces cannot: found at run time through fontconfig, DejaVu
// (the fallback the PDF already bundles) for Latin, Greek, Cyrillic and symbols, Debian's Noto
// families for every other script. Faces are loaded once and shared by every export of the process.

#include <hb.h>

#include <string>

namespace rq::core::text {

enum class font_role { mono, mono_bold, sans, sans_bold };

struct font_face {
    int id = 0;  // unique in the process, from 0
    std::string file;
    int index = 0;  // in a collection (.ttc)
    std::string postscript_name;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;  // scaled to font units
    unsigned units_per_em = 1000;
    bool cff = false;  // PostScript outlines (CFF) rather than TrueType ones
    double ascent = 800, descent = -200;  // font units
    double digit_advance = 0;             // font units; the width of "0"
    bool bold = false;                    // a weight of 600 or more
    bool italic = false;
    bool colour = false;  // pictures (PNG) for glyphs, not outlines: Noto Color Emoji

    bool covers(char32_t c) const;
};

// The face for `c`, a character of `script` (`flavour` tells Han text which of the CJK fonts to take:
// HB_SCRIPT_HIRAGANA for Japanese, HB_SCRIPT_HANGUL for Korean, anything else for Chinese), in `role`:
// the catalogue's family for the script when it has the character, else any installed face that has
// it. Null when no installed font has it.
const font_face* face_for(hb_script_t script, char32_t c, font_role role, hb_script_t flavour);

// Noto Color Emoji (fonts-noto-color-emoji) when installed: its glyphs are pictures, drawn as images.
const font_face* colour_emoji_face();

// "No font for Tamil text: install fonts-noto-core".
std::string missing_font_warning(hb_script_t script);

}  // namespace rq::core::text
