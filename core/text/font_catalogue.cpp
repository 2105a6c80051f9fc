/*
 * Finds an installed font face for a script, a character and a role through fontconfig, and loads
 * it into HarfBuzz with its metrics. A single process-wide catalogue does the work, and its public
 * methods lock one mutex. face_for first tries the script's preferred families, cached per script,
 * role and CJK flavour. It falls back to any installed face holding the character, cached per
 * character and role. Each file and index is loaded once into a deque whose elements keep their
 * addresses. missing_font_warning names the package to install for a script with no face.
 */
#include "text/font_catalogue.hpp"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace rq::core::text {
namespace {

struct script_info {
    hb_script_t script;
    const char* name;     // as the warning names it
    const char* family;   // the Noto family after "Noto Sans "
    const char* package;  // the Debian package with that family
};

constexpr const char* noto_core = "fonts-noto-core";
constexpr const char* noto_cjk = "fonts-noto-cjk";

// The CJK rows have no family because families_for builds their names from a region instead.
// Hiragana and Katakana both warn as Japanese, and Han and Bopomofo both as Chinese.
const script_info scripts[] = {
    {HB_SCRIPT_DEVANAGARI, "Devanagari", "Devanagari", noto_core},
    {HB_SCRIPT_BENGALI, "Bengali", "Bengali", noto_core},
    {HB_SCRIPT_GURMUKHI, "Gurmukhi", "Gurmukhi", noto_core},
    {HB_SCRIPT_GUJARATI, "Gujarati", "Gujarati", noto_core},
    {HB_SCRIPT_ORIYA, "Odia", "Oriya", noto_core},
    {HB_SCRIPT_TAMIL, "Tamil", "Tamil", noto_core},
    {HB_SCRIPT_TELUGU, "Telugu", "Telugu", noto_core},
    {HB_SCRIPT_KANNADA, "Kannada", "Kannada", noto_core},
    {HB_SCRIPT_MALAYALAM, "Malayalam", "Malayalam", noto_core},
    {HB_SCRIPT_SINHALA, "Sinhala", "Sinhala", noto_core},
    {HB_SCRIPT_THAI, "Thai", "Thai", noto_core},
    {HB_SCRIPT_LAO, "Lao", "Lao", noto_core},
    {HB_SCRIPT_KHMER, "Khmer", "Khmer", noto_core},
    {HB_SCRIPT_MYANMAR, "Myanmar", "Myanmar", noto_core},
    {HB_SCRIPT_TIBETAN, "Tibetan", "Tibetan", noto_core},
    {HB_SCRIPT_ARABIC, "Arabic", "Arabic", noto_core},
    {HB_SCRIPT_HEBREW, "Hebrew", "Hebrew", noto_core},
    {HB_SCRIPT_SYRIAC, "Syriac", "Syriac", noto_core},
    {HB_SCRIPT_THAANA, "Thaana", "Thaana", noto_core},
    {HB_SCRIPT_ARMENIAN, "Armenian", "Armenian", noto_core},
    {HB_SCRIPT_GEORGIAN, "Georgian", "Georgian", noto_core},
    {HB_SCRIPT_ETHIOPIC, "Ethiopic", "Ethiopic", noto_core},
    {HB_SCRIPT_HIRAGANA, "Japanese", nullptr, noto_cjk},
    {HB_SCRIPT_KATAKANA, "Japanese", nullptr, noto_cjk},
    {HB_SCRIPT_HAN, "Chinese", nullptr, noto_cjk},
    {HB_SCRIPT_BOPOMOFO, "Chinese", nullptr, noto_cjk},
    {HB_SCRIPT_HANGUL, "Korean", nullptr, noto_cjk},
};

// Returns null for any script absent from the table, such as Latin or Common.
const script_info* info_of(hb_script_t script) {
    for (const auto& info : scripts)
        if (info.script == script) return &info;
    return nullptr;
}

// Besides choosing CJK family names, this decides whether flavour becomes part of face_for's cache
// key.
bool is_cjk(hb_script_t script) {
    return script == HB_SCRIPT_HAN || script == HB_SCRIPT_HIRAGANA || script == HB_SCRIPT_KATAKANA ||
           script == HB_SCRIPT_HANGUL || script == HB_SCRIPT_BOPOMOFO;
}

bool is_mono(font_role role) { return role == font_role::mono || role == font_role::mono_bold; }
bool is_bold(font_role role) { return role == font_role::mono_bold || role == font_role::sans_bold; }

// The families to try first, best first.
std::vector<std::string> families_for(hb_script_t script, font_role role, hb_script_t flavour) {
    const bool mono = is_mono(role);
    if (is_cjk(script)) {
        // Han and Bopomofo take their region from flavour. For example, Han with flavour Hiragana
        // gives JP, with Hangul gives KR, and with anything else gives SC.
        const hb_script_t kind = script == HB_SCRIPT_HAN || script == HB_SCRIPT_BOPOMOFO ? flavour : script;
        const char* region = kind == HB_SCRIPT_HIRAGANA || kind == HB_SCRIPT_KATAKANA ? "JP"
                             : kind == HB_SCRIPT_HANGUL                                ? "KR"
                                                                                       : "SC";
        std::vector<std::string> out;
        // A monospaced role puts the Mono CJK family first and keeps the proportional one as a
        // fallback.
        if (mono) out.push_back(std::string("Noto Sans Mono CJK ") + region);
        out.push_back(std::string("Noto Sans CJK ") + region);
        return out;
    }
    // Scripts without a family here, Hiragana through Hangul being handled above, fall through to
    // the DejaVu list below.
    if (const script_info* info = info_of(script); info && info->family)
        return {std::string("Noto Sans ") + info->family, std::string("Noto Serif ") + info->family};
    // Latin, Greek, Cyrillic and the symbols: the PDF's own fallback faces.
    return {mono ? "DejaVu Sans Mono" : "DejaVu Sans", "DejaVu Sans", "Noto Sans"};
}

class catalogue {
public:
    // The one catalogue is created on first use and torn down at program exit.
    static catalogue& instance() {
        static catalogue one;
        return one;
    }

    const font_face* face_for(hb_script_t script, char32_t c, font_role role, hb_script_t flavour) {
        std::lock_guard lock(m_mutex);
        if (!m_config) return nullptr;
        // Non-CJK scripts store HB_SCRIPT_INVALID as the flavour, so every flavour shares one
        // entry for them.
        auto key = std::make_tuple(script, role, is_cjk(script) ? flavour : HB_SCRIPT_INVALID);
        auto known = m_preferred.find(key);
        if (known == m_preferred.end()) {
            const font_face* found = nullptr;
            for (const std::string& family : families_for(script, role, flavour))
                if ((found = match(family.c_str(), role, 0))) break;
            // A null result is cached too, so a family that is not installed is searched for only
            // once.
            known = m_preferred.emplace(key, found).first;
        }
        // The preferred face is used only if it maps c. For example, a Latin letter inside
        // Devanagari text falls through to the per-character search.
        if (known->second && known->second->covers(c)) return known->second;
        // Not the script's own family: whichever installed face has the character.
        auto other = m_by_character.find({c, role});
        // Null is cached here as well, so a character no installed face has costs one fontconfig
        // sort per role.
        if (other == m_by_character.end()) other = m_by_character.emplace(std::pair{c, role}, match(nullptr, role, c)).first;
        return other->second;
    }

    const font_face* colour_emoji() {
        std::lock_guard lock(m_mutex);
        if (!m_config) return nullptr;
        // The search runs once. The result is kept only if the loaded face has PNG colour glyphs.
        if (!m_emoji_sought) {
            m_emoji_sought = true;
            const font_face* found = match("Noto Color Emoji", font_role::sans, 0, true);
            if (found && found->colour) m_emoji = found;
        }
        return m_emoji;
    }

private:
    catalogue() {
        // If FcInit fails, m_config stays null and every lookup returns nullptr.
        if (FcInit()) m_config = FcConfigReference(nullptr);
    }

    ~catalogue() {
        for (auto& face : m_faces) {
            // Each HarfBuzz font is destroyed before the face it was created from.
            hb_font_destroy(face.font);
            hb_face_destroy(face.face);
        }
        if (m_config) FcConfigDestroy(m_config);
    }

    // The best face of `family` (or of any family, for `c`) that is installed and has outlines the
    // PDF can embed: a family fontconfig substitutes for another does not count.
    const font_face* match(const char* family, font_role role, char32_t c, bool colour_wanted = false) {
        FcPattern* pattern = FcPatternCreate();
        if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        // Regular or bold weight only. fontconfig ranks by nearness, so the weight is a
        // preference, not a filter.
        FcPatternAddInteger(pattern, FC_WEIGHT, is_bold(role) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        // Requiring scalable fonts keeps bitmap-only faces out of the sort.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcCharSet* wanted = nullptr;
        // A zero c means no character is wanted, so U+0000 itself can never be sought.
        if (c) {
            wanted = FcCharSetCreate();
            FcCharSetAddChar(wanted, c);
            FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        }
        // Config and default substitutions must be applied to the pattern before FcFontSort.
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Without trimming, the sort returns every installed font, nearest first. The loop takes
        // the first one that passes the checks and loads.
        FcFontSet* sorted = FcFontSort(m_config, pattern, FcFalse, nullptr, &result);
        const font_face* found = nullptr;
        for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
            FcPattern* candidate = sorted->fonts[i];
            FcChar8* name = nullptr;
            // Only the candidate's first family name is compared, ignoring case, with the
            // requested one. A fontconfig alias therefore never counts as the family.
            if (family && (FcPatternGetString(candidate, FC_FAMILY, 0, &name) != FcResultMatch ||
                           FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) != 0))
                continue;
            FcBool colour = FcFalse;
            // Colour fonts are skipped unless asked for, so black-outline text never lands in a
            // bitmap emoji face.
            if (FcPatternGetBool(candidate, FC_COLOR, 0, &colour) == FcResultMatch && colour && !colour_wanted) continue;
            FcCharSet* has = nullptr;
            // Sorting ranks by charset but does not exclude, so coverage of c is checked again
            // here.
            if (c && (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c)))
                continue;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) continue;
            // A missing index leaves 0, the first face in the file.
            FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
            // A failed load leaves found null, so the loop moves on to the next candidate.
            found = load(reinterpret_cast<const char*>(file), index);
        }
        if (sorted) FcFontSetDestroy(sorted);
        if (wanted) FcCharSetDestroy(wanted);
        FcPatternDestroy(pattern);
        return found;
    }

    const font_face* load(const std::string& file, int index) {
        // This linear search means a face shared by several families or characters is loaded once,
        // with one id.
        for (const auto& face : m_faces)
            if (face.file == file && face.index == index) return &face;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
        if (!blob) return nullptr;
        // The face keeps its own reference to the blob, so dropping ours here does not free the
        // data.
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
        hb_blob_destroy(blob);
        // HarfBuzz returns an empty face for an unparsable file or a bad index, which has zero
        // glyphs.
        if (hb_face_get_glyph_count(face) == 0) {
            hb_face_destroy(face);
            return nullptr;
        }
        font_face& out = m_faces.emplace_back();
        // id is the face's position in m_faces, counting from 0.
        out.id = static_cast<int>(m_faces.size()) - 1;
        out.file = file;
        out.index = index;
        out.face = face;
        out.font = hb_font_create(face);
        hb_face_make_immutable(face);
        hb_font_make_immutable(out.font);
        out.units_per_em = hb_face_get_upem(face);
        // A missing table comes back as an empty blob, so cff is true only for CFF outlines.
        hb_blob_t* cff = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
        out.cff = hb_blob_get_length(cff) > 0;
        hb_blob_destroy(cff);
        char name[128] = {};
        unsigned length = sizeof name - 1;
        // length is passed as the buffer size less one so the name stays NUL-terminated. Without a
        // PostScript name, face id 3 would be called "Font3".
        if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name) == 0)
            std::snprintf(name, sizeof name, "Font%d", out.id);
        out.postscript_name = name;
        hb_font_extents_t extents{};
        if (hb_font_get_h_extents(out.font, &extents)) {
            // These are in font units, since a new HarfBuzz font is scaled to units per em;
            // descent is usually negative.
            out.ascent = extents.ascender;
            out.descent = extents.descender;
        }
        // A weight of 600 or more counts as bold, so semibold faces are marked bold too.
        out.bold = hb_style_get_value(out.font, HB_STYLE_TAG_WEIGHT) >= 600;
        out.italic = hb_style_get_value(out.font, HB_STYLE_TAG_ITALIC) > 0.5f;
        out.colour = hb_ot_color_has_png(face);
        hb_codepoint_t zero = 0;
        // When the face has no '0', digit_advance keeps its default.
        if (hb_font_get_nominal_glyph(out.font, U'0', &zero)) out.digit_advance = hb_font_get_glyph_h_advance(out.font, zero);
        return &out;
    }

    std::mutex m_mutex;
    FcConfig* m_config = nullptr;
    std::deque<font_face> m_faces;  // never moved: the rest of the export holds pointers to them
    // The key is script, role, and flavour for CJK scripts or HB_SCRIPT_INVALID for the rest.
    std::map<std::tuple<hb_script_t, font_role, hb_script_t>, const font_face*> m_preferred;
    std::map<std::pair<char32_t, font_role>, const font_face*> m_by_character;
    bool m_emoji_sought = false;
    const font_face* m_emoji = nullptr;
};

}  // namespace

bool font_face::covers(char32_t c) const {
    hb_codepoint_t glyph = 0;
    // True only when the face's character map has a glyph for c.
    return hb_font_get_nominal_glyph(font, c, &glyph);
}

const font_face* face_for(hb_script_t script, char32_t c, font_role role, hb_script_t flavour) {
    return catalogue::instance().face_for(script, c, role, flavour);
}

const font_face* colour_emoji_face() { return catalogue::instance().colour_emoji(); }

// For a script in the table the warning reads, for example, "No font for Tamil text: install
// fonts-noto-core".
std::string missing_font_warning(hb_script_t script) {
    const script_info* info = info_of(script);
    if (info) return std::string("No font for ") + info->name + " text: install " + info->package;
    // ISO 15924 tags are four letters, and the fifth byte keeps the string terminated. Cyrillic,
    // for instance, would be named "Cyrl".
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    // Common, Inherited and Unknown have no script of their own, so their text is called symbol
    // text.
    const bool symbols = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
    // Symbols and pictographs that DejaVu lacks are in Noto Sans Symbols and Symbols2, of the same package.
    return std::string("No font for ") + (symbols ? "symbol" : tag) + " text: install " + noto_core;
}

}  // namespace rq::core::text
