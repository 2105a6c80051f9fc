// The PDF canvas on PoDoFo 0.9. Everything PoDoFo-specific stays in this file.
#include <ft2build.h>
#include <podofo/podofo.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <hb-ot.h>
#include <hb-subset.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "layout/courier_prime.hpp"
#include "pdf_canvas.hpp"
#include "text/shaping.hpp"
#include "woff.hpp"

namespace rq::core {
namespace {

using namespace PoDoFo;

// The message is PoDoFo's text for the error code plus the first call-stack entry's information.
// Its first letter is lowered so it reads well after the "what: " prefix that guarded adds.
std::string describe(const PdfError& error) {
    const char* text = PdfError::ErrorMessage(error.GetError());
    std::string message = text ? text : "unknown PDF error";
    if (!error.GetCallstack().empty()) {
        const std::string& info = error.GetCallstack().front().GetInformation();
        if (!info.empty()) message += " (" + info + ")";
    }
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return message;
}

// Runs a PoDoFo step, turning its exceptions into a failure naming the cause.
template <class F>
auto guarded(const char* what, F&& step) -> decltype(step()) {
    // The step returns a result type, and both PoDoFo's errors and standard exceptions become its
    // failure, prefixed by `what`. For example, a failure in draw becomes "cannot draw text: …".
    try {
        return step();
    } catch (const PdfError& error) {
        return fail(std::string(what) + ": " + describe(error));
    } catch (const std::exception& error) {
        return fail(std::string(what) + ": " + error.what());
    }
}

// Hands the serialised file to the sink as PoDoFo writes it.
class sink_device final : public PdfOutputDevice {
public:
    // Nothing is buffered: each write goes straight to the sink, and the position PoDoFo sees is
    // the count of bytes passed on so far.
    explicit sink_device(byte_sink& sink) : m_sink(sink) {}

    size_t GetLength() const override { return m_written; }
    size_t Tell() const override { return m_written; }
    void Write(const char* data, size_t length) override {
        m_sink.write({data, length});
        m_written += length;
    }
    // vsnprintf consumes a va_list, so the length is measured on a copy and the original is handed
    // to PrintV. Output that is empty or fails to format writes nothing.
    void Print(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length > 0) PrintV(format, length, args);
        va_end(args);
    }
    void PrintV(const char* format, long length, va_list args) override {
        // The +1 gives room for the terminator vsnprintf writes; only `length` bytes reach the
        // sink.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        Write(text.data(), static_cast<size_t>(length));
    }
    // The device is write-only: reading or seeking raises an internal-logic error, which guarded
    // reports as a failure.
    size_t Read(char*, size_t) override { PODOFO_RAISE_ERROR(ePdfError_InternalLogic); }
    void Seek(size_t) override { PODOFO_RAISE_ERROR(ePdfError_InternalLogic); }
    void Flush() override {}

private:
    byte_sink& m_sink;
    size_t m_written = 0;
};

// The painter, with the page's resource dictionary open to fonts made here.
class resource_painter final : public PdfPainter {
public:
    // This exposes PdfPainter's page-resource registration so that fonts not set through SetFont
    // can be named in the page's /Font dictionary. Those are the CID fonts and the Helvetica used
    // for invisible text.
    void add_font_resource(const PdfName& name, const PdfReference& font) { AddToPageResources(name, font, PdfName("Font")); }
};

// The value is masked to 16 bits and printed as four upper-case hex digits. For example, 0x41
// gives "0041".
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// UTF-16BE in hex, as a ToUnicode map and marked content want it.
std::string utf16_hex(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        // Characters past U+FFFF become surrogate pairs. For example, U+1F600 minus 0x10000 is
        // 0xF600, which gives D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
        if (c >= 0x10000) {
            c -= 0x10000;
            out += hex4(0xD800 + (c >> 10));
            out += hex4(0xDC00 + (c & 0x3FF));
        } else {
            out += hex4(c);
        }
    }
    return out;
}

// Three decimals of a point are finer than any printer; to_chars is much quicker than printf here.
std::string number(double value) {
    char text[32];
    // The value is fixed-point with three decimals, for example 0.0416 gives "0.042". If
    // formatting fails, the result is "0" so the operator stream stays valid.
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// The bytes are passed as PoDoFo's UTF-8 type so PdfString reads them as UTF-8 rather than as
// PDFDocEncoding.
const pdf_utf8* utf8(const std::string& text) {
    return reinterpret_cast<const pdf_utf8*>(text.c_str());
}

class podofo_canvas final : public pdf_canvas {
public:
    explicit podofo_canvas(const pdf_document_info& info) {
        m_document.SetPdfVersion(ePdfVersion_1_4);  // soft masks
        m_document.GetInfo()->SetTitle(PdfString(utf8(info.title)));
        m_document.GetInfo()->SetCreator(PdfString(utf8(info.creator)));
        // Producer and creator both carry info.creator.
        m_document.GetInfo()->SetProducer(PdfString(utf8(info.creator)));
        // The document's own FreeType library; the Courier Prime coverage faces and the embedded
        // font metrics are all opened from it.
        m_font_library = m_document.GetFontLibrary();
    }

    // The destructor body runs before the members are destroyed, so the coverage faces are freed
    // while m_document, whose library opened them, still exists. Exceptions are swallowed because
    // a destructor must not throw.
    ~podofo_canvas() override {
        // The painter must not be left pointing at a page when the document goes.
        try {
            if (m_painter_on_page) m_painter.FinishPage();
        } catch (...) {
        }
        for (FT_Face face : m_prime_coverage)
            if (face) FT_Done_Face(face);
    }

    // The handle is the image's index in m_images, so handles count up from 0 in the order of the
    // calls. The optional alpha becomes a one-component soft mask.
    result<int> add_image(pdf_image_data data) override {
        return guarded("cannot place the picture", [&]() -> result<int> {
            auto image = std::make_unique<PdfImage>(&m_document);
            describe_image(*image, data, false);
            put_stream(*image, data.data);
            if (!data.alpha.empty()) {
                PdfImage mask(&m_document);
                describe_image(mask, data, true);
                put_stream(mask, data.alpha);
                image->SetImageSoftmask(&mask);
            }
            m_images.push_back(std::move(image));
            return static_cast<int>(m_images.size() - 1);
        });
    }

    // The previous page's content is closed before the next page is made. Inches are converted to
    // points: A4's 8.27 in is 595.28 pt.
    result<unit> add_page(double width, double height) override {
        return guarded("cannot add a page", [&]() -> result<unit> {
            if (m_painter_on_page) m_painter.FinishPage();
            m_page_height_pt = height * 72;
            PdfPage* page = m_document.CreatePage(PdfRect(0, 0, width * 72, m_page_height_pt));
            m_painter.SetPage(page);
            m_painter_on_page = true;
            // The sentinel colour forces the first text on the new page to set its colour, since
            // the new content stream starts in the default black.
            m_colour = {-1, -1, -1};
            return unit{};
        });
    }

    result<unit> draw(const text_op& text) override {
        return guarded("cannot draw text", [&]() -> result<unit> {
            if (!m_painter_on_page) return fail("no page to draw on");
            // The fill colour is set only when it differs from the last one set on this page,
            // which keeps the content stream short.
            if (!(text.colour == m_colour)) {
                m_painter.SetColor(text.colour.r / 255.0, text.colour.g / 255.0, text.colour.b / 255.0);
                m_colour = text.colour;
            }
            const std::u32string line = decode_utf8(text.text);
            const double x = text.x * 72;
            // PDF measures up from the bottom edge. For example, a baseline 1 in from the top of
            // an 841.89 pt page lies at 841.89 − 72 = 769.89 pt.
            const double y = m_page_height_pt - text.y * 72;
            if (!text::needs_shaping(line)) {
                draw_plain(text.font, text.size, x, y, line);
                return unit{};
            }
            // The run is right to left when the op says so, or otherwise when the line's first
            // strong character is right to left.
            const bool rtl = text.rtl || text::starts_right_to_left(line);
            const text::shaped_line shaped = text::shape_line(line, text.font, text.size, rtl, text.marks);
            // Scripts that had no font are collected here for warnings().
            for (hb_script_t script : shaped.missing) m_missing.insert(script);
            double at = x;
            // Runs are placed left to right, each moving x by its width in points. A colour face
            // draws pictures, an outline face draws glyph codes, and a run without a face goes
            // back to the standard and fallback fonts.
            for (const auto& run : shaped.runs) {
                if (run.face && run.face->colour) {
                    draw_pictures(run, text.size, at, y);
                } else if (run.face) {
                    draw_glyphs(run, line, text.size, at, y);
                } else {
                    draw_plain(run.font, text.size, at, y, run.text);
                }
                at += run.width;
            }
            return unit{};
        });
    }

    std::vector<std::string> warnings() const override {
        std::set<std::string> unique;
        // The set removes duplicates, so two scripts that share a message give one warning; the
        // order comes from the set.
        for (hb_script_t script : m_missing) unique.insert(text::missing_font_warning(script));
        return {unique.begin(), unique.end()};
    }

    result<unit> draw(const image_op& op) override {
        return guarded("cannot draw the picture", [&]() -> result<unit> {
            if (!m_painter_on_page) return fail("no page to draw on");
            // The handle must be one that add_image returned on this canvas.
            if (op.image < 0 || static_cast<size_t>(op.image) >= m_images.size()) return fail("no such picture");
            // An image fills the unit square: the scale is the box's size in points.
            m_painter.DrawXObject(op.x * 72, m_page_height_pt - (op.y + op.height) * 72,
                                  m_images[static_cast<size_t>(op.image)].get(), op.width * 72, op.height * 72);
            return unit{};
        });
    }

    result<unit> draw(const rule_op& op) override {
        return guarded("cannot draw a rule", [&]() -> result<unit> {
            if (!m_painter_on_page) return fail("no page to draw on");
            // The stroke colour and width are set on every rule. The thickness is already in
            // points and is not scaled.
            m_painter.SetStrokingColor(0, 0, 0);
            m_painter.SetStrokeWidth(op.thickness);
            const double y = m_page_height_pt - op.y * 72;
            m_painter.DrawLine(op.x * 72, y, (op.x + op.width) * 72, y);
            return unit{};
        });
    }

    result<unit> finish(byte_sink& sink) override {
        return guarded("cannot write the PDF", [&]() -> result<unit> {
            if (m_painter_on_page) m_painter.FinishPage();
            m_painter_on_page = false;
            // Subsets are embedded only after all drawing, because each one holds just the glyphs
            // used so far. Writing the document comes last so that these font streams are already
            // in it.
            for (auto& font : m_fallbacks)
                if (font) font->EmbedSubsetFont();
            for (auto& font : m_prime)
                if (font) font->EmbedSubsetFont();
            for (auto& [id, font] : m_cid_fonts) embed(font);
            sink_device device(sink);
            m_document.Write(&device);
            return unit{};
        });
    }

private:
    // Text the page's own fonts set: runs of the characters one face shows.
    void draw_plain(pdf_font face, double size, double x, double y, std::u32string_view line) {
        size_t start = 0;
        // The line is cut into maximal runs drawn with the same PdfFont. Each run advances by
        // text_width in the layout's own font, so the positions match what the layout measured
        // even where a fallback face draws the run.
        while (start < line.size()) {
            PdfFont* font = face_for(face, line[start]);
            size_t end = start + 1;
            while (end < line.size() && face_for(face, line[end]) == font) ++end;
            std::u32string_view run(line.data() + start, end - start);
            // The size lives on the shared PdfFont object, so it is set again before each run is
            // drawn.
            font->SetFontSize(static_cast<float>(size));
            m_painter.SetFont(font);
            m_painter.DrawText(x, y, PdfString(utf8(encode_utf8(run))));
            x += text_width(face, size, run);
            start = end;
        }
    }

    // A font of the catalogue as a CID font (Type0, Identity-H: the codes are glyph indices), with the
    // glyphs it drew and the text each of them stands for.
    struct cid_font {
        // face: the catalogue face. resource: the page resource name. base_name: the subset-tagged
        // font name. type0: the Type0 object, created empty so pages can refer to it before embed
        // fills it. glyphs: each glyph id used, with the text it stands for.
        const text::font_face* face = nullptr;
        std::string resource;
        std::string base_name;
        PdfObject* type0 = nullptr;
        std::map<unsigned, std::u32string> glyphs;
    };

    // There is one entry per catalogue face id, made on first use and reused by every page.
    cid_font& cid_font_for(const text::font_face& face) {
        auto known = m_cid_fonts.find(face.id);
        if (known != m_cid_fonts.end()) return known->second;
        cid_font& font = m_cid_fonts[face.id];
        font.face = &face;
        font.resource = "RQText" + std::to_string(face.id);
        // A subset's name starts with six capitals of its own.
        std::string tag = "RQ";
        // The four letters come from the number of CID fonts, least significant first in base 26.
        // The first font gives "RQBAAA".
        for (int k = 0, id = static_cast<int>(m_cid_fonts.size()); k < 4; ++k, id /= 26) tag += static_cast<char>('A' + id % 26);
        font.base_name = tag + "+" + face.postscript_name;
        font.type0 = m_document.GetObjects().CreateObject("Font");
        return font;
    }

    // A shaped run, each glyph placed where HarfBuzz put it; the run's text in logical order goes with
    // it as the text that copying and searching find.
    void draw_glyphs(const text::shaped_run& run, const std::u32string& line, double size, double x, double y) {
        cid_font& font = cid_font_for(*run.face);
        m_painter.add_font_resource(PdfName(font.resource), font.type0->Reference());
        // Left-to-right runs carry their text as written (a reader cannot rebuild an Indic cluster from its
        // glyphs); right-to-left ones leave it to the glyphs' own text, which readers put in logical order.
        std::string out = run.rtl ? "" : "/Span <</ActualText <FEFF" + utf16_hex(run.text) + ">>> BDC\n";
        // A face without the weight asked is filled and stroked in the text's colour, a stroke a thirtieth
        // of the size wide; one without italics is slanted by 12 degrees.
        if (run.synthetic_bold) {
            // A negative colour means none has been set on this page yet, so the stroke is black,
            // matching the default fill.
            const rgb c = m_colour.r < 0 ? rgb{} : m_colour;
            // 2 Tr fills and strokes the glyphs. At 12 pt the stroke is 0.4 pt wide.
            out += "q " + number(c.r / 255.0) + " " + number(c.g / 255.0) + " " + number(c.b / 255.0) + " RG " +
                   number(size / 30) + " w 2 Tr\n";
        }
        // 0.213 is about tan 12°, used as the text matrix's shear term.
        const std::string slant = run.synthetic_italic ? " 0.213 1 " : " 0 1 ";
        out += "BT\n/" + font.resource + " " + number(size) + " Tf\n";
        std::set<size_t> named;  // clusters whose text a glyph already carries
        for (const auto& glyph : run.glyphs) {
            // Each glyph gets its own absolute text matrix, so no advance accumulates between
            // glyphs. The id is written as a two-byte code, which Identity-H maps straight to the
            // glyph.
            out += number(run.horizontal_scale) + " 0" + slant + number(x + glyph.x) + " " + number(y + glyph.y) +
                   " Tm <" + hex4(glyph.id) + "> Tj\n";
            std::u32string meaning;
            // Only the first glyph of a cluster carries its text; the others get none. This way a
            // conjunct or ligature copies out once and not once per glyph.
            if (named.insert(glyph.cluster).second)
                meaning = line.substr(glyph.cluster, glyph.cluster_end - glyph.cluster);
            auto [slot, added] = font.glyphs.emplace(glyph.id, meaning);
            // A glyph first recorded without text takes the text of a later cluster it begins, so
            // the ToUnicode map can still name it.
            if (!added && slot->second.empty()) slot->second = meaning;
        }
        out += "ET\n";
        if (run.synthetic_bold) out += "Q\n";
        if (!run.rtl) out += "EMC\n";
        // The raw operators go after what the painter has written so far on the page.
        m_painter.GetCanvas()->Append(out);
    }

    // A run of a colour font: each glyph's picture placed as an image where the glyph's box is, and the
    // run's text drawn invisibly over it (a space of Helvetica stretched to the run's width) inside a span
    // that gives the text as written, so the pictures copy and search as the characters they show.
    void draw_pictures(const text::shaped_run& run, double size, double x, double y) {
        const text::font_face& face = *run.face;
        PdfFont* invisible = standard_font(pdf_font::helvetica);
        // The Helvetica resource is added by hand because the text below is written as raw
        // operators, not through SetFont.
        m_painter.add_font_resource(invisible->GetIdentifier(), invisible->GetObject()->Reference());
        // Helvetica's space is 0.278 em wide, and Tz stretches it in percent to cover the run. For
        // example, a 20 pt run at 12 pt gives 100 × 20 / 3.336 ≈ 599.5%. 3 Tr makes the text
        // invisible.
        const double stretch = run.width > 0 ? 100 * run.width / (0.278 * size) : 100;
        m_painter.GetCanvas()->Append("/Span <</ActualText <FEFF" + utf16_hex(run.text) + ">>> BDC\nq BT\n/" +
                                      invisible->GetIdentifier().GetName() + " " + number(size) + " Tf 3 Tr " +
                                      number(stretch) + " Tz 1 0 0 1 " + number(x) + " " + number(y) +
                                      " Tm ( ) Tj\nET Q\n");
        // This converts font units to points.
        const double scale = size / face.units_per_em;
        for (const auto& glyph : run.glyphs) {
            hb_glyph_extents_t box{};
            const int image = picture_of(face, glyph.id);
            // A glyph with no picture or with an empty box is left out.
            if (image < 0 || !hb_font_get_glyph_extents(face.font, glyph.id, &box) || box.width == 0 || box.height == 0)
                continue;
            // Extents in font units, y up: the box's top at y_bearing, its height negative.
            m_painter.DrawXObject(x + glyph.x + box.x_bearing * scale, y + glyph.y + (box.y_bearing + box.height) * scale,
                                  m_images[static_cast<size_t>(image)].get(), box.width * scale, -box.height * scale);
        }
        m_painter.GetCanvas()->Append("EMC\n");
    }

    // The image of a colour glyph's picture, made once; -1 when it has none.
    int picture_of(const text::font_face& face, unsigned glyph) {
        // Both successes and failures (-1) are cached under face id and glyph, so each glyph's
        // picture is looked for only once per document.
        auto known = m_pictures.find({face.id, glyph});
        if (known != m_pictures.end()) return known->second;
        int image = -1;
        // HarfBuzz returns an empty blob when the glyph has no PNG, which leaves the image at -1.
        hb_blob_t* png = hb_ot_color_glyph_reference_png(face.font, glyph);
        unsigned length = 0;
        const char* data = hb_blob_get_data(png, &length);
        if (length > 0)
            if (auto prepared = prepare_image(std::string(data, length)))
                if (auto added = add_image(std::move(prepared).value())) image = added.value();
        hb_blob_destroy(png);
        m_pictures.emplace(std::pair{face.id, glyph}, image);
        return image;
    }

    void embed(cid_font& font) {
        const text::font_face& face = *font.face;
        // The subset keeps every glyph at its index, so the codes in the pages stay valid.
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        if (!input) PODOFO_RAISE_ERROR_INFO(ePdfError_OutOfMemory, "cannot subset a font");
        // Glyph 0 is always kept, along with every glyph this font drew.
        hb_set_t* keep = hb_subset_input_glyph_set(input);
        hb_set_add(keep, 0);
        for (const auto& [id, meaning] : font.glyphs) hb_set_add(keep, id);
        // Keeping glyph ids means the codes already written to the pages (Identity-H, glyph id =
        // code) still point at the same outlines after subsetting.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
        hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        // The layout tables are dropped because positions are already fixed in the page content,
        // so the viewer never shapes.
        for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                             HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'n')})
            hb_set_add(dropped, tag);
        hb_face_t* subset = hb_subset_or_fail(face.face, input);
        hb_subset_input_destroy(input);
        if (!subset) PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidFontFile, ("cannot subset " + face.postscript_name).c_str());
        hb_blob_t* blob = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);

        // PDF widths and metrics are in thousandths of an em.
        const double per_unit = 1000.0 / face.units_per_em;
        PdfObject* file = m_document.GetObjects().CreateObject();
        // CFF outlines are stored as an OpenType FontFile3 with a CIDFontType0 font; TrueType
        // outlines go in FontFile2 with CIDFontType2.
        if (face.cff) file->GetDictionary().AddKey(PdfName::KeySubtype, PdfName("OpenType"));
        file->GetStream()->Set(data, length);
        hb_blob_destroy(blob);
        hb_face_destroy(subset);

        PdfObject* descriptor = m_document.GetObjects().CreateObject("FontDescriptor");
        PdfDictionary& d = descriptor->GetDictionary();
        d.AddKey("FontName", PdfName(font.base_name));
        // Flag value 4 marks the font as symbolic, the set its glyphs are addressed by id rather
        // than by a standard encoding.
        d.AddKey("Flags", static_cast<pdf_int64>(4));
        PdfArray box;
        for (double v : {-1000.0, face.descent * per_unit, 2000.0, face.ascent * per_unit}) box.push_back(PdfObject(v));
        d.AddKey("FontBBox", box);
        d.AddKey("ItalicAngle", PdfObject(static_cast<pdf_int64>(0)));
        d.AddKey("Ascent", face.ascent * per_unit);
        d.AddKey("Descent", face.descent * per_unit);
        d.AddKey("CapHeight", face.ascent * per_unit);
        d.AddKey("StemV", static_cast<pdf_int64>(80));
        d.AddKey(face.cff ? "FontFile3" : "FontFile2", file->Reference());

        PdfObject* cid = m_document.GetObjects().CreateObject("Font");
        PdfDictionary& c = cid->GetDictionary();
        c.AddKey(PdfName::KeySubtype, PdfName(face.cff ? "CIDFontType0" : "CIDFontType2"));
        c.AddKey("BaseFont", PdfName(font.base_name));
        PdfDictionary system;
        system.AddKey("Registry", PdfString("Adobe"));
        system.AddKey("Ordering", PdfString("Identity"));
        system.AddKey("Supplement", PdfObject(static_cast<pdf_int64>(0)));
        c.AddKey("CIDSystemInfo", system);
        c.AddKey("FontDescriptor", descriptor->Reference());
        // For TrueType the CID is the glyph index itself, matching the codes written in
        // draw_glyphs.
        if (!face.cff) c.AddKey("CIDToGIDMap", PdfName("Identity"));
        PdfArray widths;
        // Each glyph gets an "id [width]" pair. For example, an advance of 1139 units in a
        // 2048-unit em gives 556.
        for (const auto& [id, meaning] : font.glyphs) {
            widths.push_back(PdfObject(static_cast<pdf_int64>(id)));
            PdfArray one;
            one.push_back(PdfObject(std::round(hb_font_get_glyph_h_advance(face.font, id) * per_unit)));
            widths.push_back(one);
        }
        c.AddKey("W", widths);

        std::string cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // Glyphs with no text are left out of the ToUnicode map.
        std::vector<std::pair<unsigned, std::u32string>> named;
        for (const auto& [id, meaning] : font.glyphs)
            if (!meaning.empty()) named.emplace_back(id, meaning);
        // Entries are written in blocks of at most 100, the limit CMap syntax sets for a
        // beginbfchar section.
        for (size_t i = 0; i < named.size(); i += 100) {
            const size_t count = std::min<size_t>(100, named.size() - i);
            cmap += std::to_string(count) + " beginbfchar\n";
            for (size_t k = i; k < i + count; ++k)
                cmap += "<" + hex4(named[k].first) + "> <" + utf16_hex(named[k].second) + ">\n";
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        PdfObject* to_unicode = m_document.GetObjects().CreateObject();
        to_unicode->GetStream()->Set(cmap.data(), static_cast<pdf_long>(cmap.size()));

        // The Type0 object that the pages already refer to gets its dictionary only now, at
        // finish.
        PdfDictionary& t = font.type0->GetDictionary();
        t.AddKey(PdfName::KeySubtype, PdfName("Type0"));
        t.AddKey("BaseFont", PdfName(font.base_name));
        t.AddKey("Encoding", PdfName("Identity-H"));
        PdfArray descendants;
        descendants.push_back(cid->Reference());
        t.AddKey("DescendantFonts", descendants);
        t.AddKey("ToUnicode", to_unicode->Reference());
    }

    // The data is already encoded: it goes into the stream as it is, in one piece.
    static void put_stream(PdfImage& image, const std::string& data) {
        PdfStream* stream = image.GetObject()->GetStream();
        // An empty filter list with the data already encoded stops PoDoFo from compressing it
        // again; describe_image names the filter the data really uses.
        stream->BeginAppend(TVecFilters(), true, false);
        stream->Append(data.data(), data.size());
        stream->EndAppend();
    }

    void describe_image(PdfImage& image, const pdf_image_data& data, bool mask) {
        PdfDictionary& dictionary = image.GetObject()->GetDictionary();
        // A soft mask is always one gray component of 8 bits.
        const int components = mask ? 1 : data.components;
        dictionary.AddKey(PdfName("Width"), static_cast<pdf_int64>(data.width));
        dictionary.AddKey(PdfName("Height"), static_cast<pdf_int64>(data.height));
        dictionary.AddKey(PdfName("BitsPerComponent"), static_cast<pdf_int64>(mask ? 8 : data.bits));
        if (mask || data.colours == image_colours::gray) {
            image.SetImageColorSpace(ePdfColorSpace_DeviceGray);
        } else if (data.colours == image_colours::rgb) {
            image.SetImageColorSpace(ePdfColorSpace_DeviceRGB);
        } else if (data.colours == image_colours::cmyk) {
            image.SetImageColorSpace(ePdfColorSpace_DeviceCMYK);
        } else {
            PdfArray indexed;
            indexed.push_back(PdfName("Indexed"));
            indexed.push_back(PdfName("DeviceRGB"));
            // hival is the last palette index. For example, a 768-byte RGB palette gives 255.
            indexed.push_back(PdfObject(static_cast<pdf_int64>(data.palette.size() / 3 - 1)));
            indexed.push_back(PdfString(data.palette.data(), static_cast<pdf_long>(data.palette.size()), true));
            dictionary.AddKey(PdfName("ColorSpace"), indexed);
        }
        if (!mask && data.dct) {
            dictionary.AddKey(PdfName::KeyFilter, PdfName("DCTDecode"));
            // [1 0] for each of four components inverts them, which suits a CMYK JPEG stored with
            // inverted values.
            if (data.inverted) {
                PdfArray decode;
                for (int i = 0; i < 4; ++i) {
                    decode.push_back(PdfObject(static_cast<pdf_int64>(1)));
                    decode.push_back(PdfObject(static_cast<pdf_int64>(0)));
                }
                dictionary.AddKey(PdfName("Decode"), decode);
            }
            return;
        }
        dictionary.AddKey(PdfName::KeyFilter, PdfName("FlateDecode"));
        PdfDictionary parameters;
        // Predictor 15 tells the reader that each row carries a PNG filter-type byte, and Colors,
        // BitsPerComponent and Columns describe the row size.
        parameters.AddKey(PdfName("Predictor"), static_cast<pdf_int64>(15));
        parameters.AddKey(PdfName("Colors"), static_cast<pdf_int64>(components));
        parameters.AddKey(PdfName("BitsPerComponent"), static_cast<pdf_int64>(mask ? 8 : data.bits));
        parameters.AddKey(PdfName("Columns"), static_cast<pdf_int64>(data.width));
        dictionary.AddKey(PdfName("DecodeParms"), parameters);
    }

    // The font that draws `c`: the standard font where WinAnsi has it, else the bundled fallback; for
    // Courier Prime its Latin part, its Latin Extended part, then the fallback.
    PdfFont* face_for(pdf_font font, char32_t c) {
        if (!is_courier_prime(font)) return winansi_code(c) != 0 ? standard_font(font) : fallback(font);
        // The style comes from the offset within the four Courier Prime values. This works only
        // while they stay consecutive in pdf_font and in the same order as courier_prime_style.
        const auto style = static_cast<courier_prime_style>(static_cast<int>(font) - static_cast<int>(pdf_font::courier_prime));
        for (auto part : {courier_prime_part::latin, courier_prime_part::latin_ext})
            if (FT_Get_Char_Index(prime_coverage(part, style), c) != 0) return courier_prime(part, style);
        return fallback(font);
    }

    // Courier Prime's faces: its two parts in each of its four styles.
    static size_t prime_index(courier_prime_part part, courier_prime_style style) {
        // Two parts per style. For example, style 1 with part 1 gives index 3.
        return static_cast<size_t>(style) * 2 + static_cast<size_t>(part);
    }

    // A face of its own, only to look up which characters a part has: the PDF font is made when used.
    FT_Face prime_coverage(courier_prime_part part, courier_prime_style style) {
        const size_t index = prime_index(part, style);
        // The face is opened on first use and freed in the destructor. A failure raises a PoDoFo
        // error, which the calling draw's guarded reports.
        if (!m_prime_coverage[index]) {
            const std::string& data = prime_data(part, style);
            if (FT_New_Memory_Face(m_font_library, reinterpret_cast<const FT_Byte*>(data.data()),
                                   static_cast<FT_Long>(data.size()), 0, &m_prime_coverage[index]) != 0)
                PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidFontFile, "cannot load Courier Prime");
        }
        return m_prime_coverage[index];
    }

    const std::string& prime_data(courier_prime_part part, courier_prime_style style) {
        std::string& data = m_prime_data[prime_index(part, style)];
        // The WOFF is unpacked once per face; an empty string marks a face not yet unpacked.
        if (data.empty()) {
            auto unpacked = sfnt_from_woff(courier_prime_woff(part, style));
            if (!unpacked) PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidFontFile, unpacked.error().c_str());
            data = std::move(unpacked).value();
        }
        return data;
    }

    PdfFont* courier_prime(courier_prime_part part, courier_prime_style style) {
        const size_t index = prime_index(part, style);
        auto& slot = m_prime[index];
        if (!slot) {
            const std::string& data = prime_data(part, style);
            // "RQAAB" plus a letter per index gives each Courier Prime face its own subset tag,
            // distinct from the fallbacks' "RQAAA".
            slot = embedded_font(data, std::string("RQAAB") + static_cast<char>('A' + static_cast<int>(index)) + "+");
        }
        return slot.get();
    }

    PdfFont* standard_font(pdf_font font) {
        // Callers pass only the five standard faces, and `names` is indexed by the same enum
        // value.
        auto& slot = m_standard[static_cast<size_t>(font)];
        if (!slot) {
            static constexpr const char* names[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Helvetica",
                                                    "Helvetica-Bold"};
            // The font is created unembedded with WinAnsi encoding, as one of the base-14 fonts;
            // these are the codes winansi_code checks.
            slot = m_document.CreateFont(names[static_cast<size_t>(font)], false,
                                         PdfEncodingFactory::GlobalWinAnsiEncodingInstance(),
                                         PdfFontCache::eFontCreationFlags_AutoSelectBase14, false);
            if (!slot) PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidFontFile, "no standard font");
        }
        return slot;
    }

    PdfFont* fallback(pdf_font font) {
        const bundled_font face = fallback_font(font);
        auto& slot = m_fallbacks[static_cast<size_t>(face)];
        if (!slot) {
            auto data = bundled_font_data(face);
            const std::string prefix = std::string("RQAAA") + static_cast<char>('A' + static_cast<int>(face)) + "+";
            // Only the monospace faces are scaled to Courier's width; the sans faces keep their
            // own widths, which is what fallback_metrics measured.
            const bool mono = face == bundled_font::mono || face == bundled_font::mono_bold;
            slot = embedded_font(data, prefix, mono);
        }
        return slot.get();
    }

    // A TrueType font embedded as a subset of the glyphs drawn; a monospaced one is scaled to Courier's
    // 0.6 em, which the layout measured with.
    std::unique_ptr<PdfFont> embedded_font(std::string_view data, const std::string& prefix, bool mono = true) {
        // The prefix becomes the subset tag in the font's name.
        auto* metrics = new PdfFontMetricsFreetype(&m_font_library, data.data(), static_cast<unsigned>(data.size()),
                                                   false, prefix.c_str());
        std::unique_ptr<PdfFont> font(PdfFontFactory::CreateFontObject(metrics,
                                                                       ePdfFont_Embedded | ePdfFont_Subsetting,
                                                                       PdfEncodingFactory::GlobalIdentityEncodingInstance(),
                                                                       &m_document.GetObjects()));
        if (!font) PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidFontFile, "cannot load the bundled font");
        if (mono) {
            FT_Face ft = metrics->GetFace();
            FT_Fixed units = 0;
            // The scale is a percentage that brings '0' to 0.6 em. For example, a face with a
            // 1000-unit em and a 500-unit '0' is drawn at 120%. If '0' has no advance, the face is
            // left unscaled.
            if (FT_Get_Advance(ft, FT_Get_Char_Index(ft, U'0'), FT_LOAD_NO_SCALE, &units) == 0 && units > 0)
                font->SetFontScale(static_cast<float>(100.0 * 0.6 * ft->units_per_EM / static_cast<double>(units)));
        }
        return font;
    }

    PdfMemDocument m_document;
    FT_Library m_font_library = nullptr;
    resource_painter m_painter;
    bool m_painter_on_page = false;
    double m_page_height_pt = 0;  // the page being drawn: PDF measures from its bottom edge
    rgb m_colour{-1, -1, -1};
    std::array<PdfFont*, 5> m_standard{};  // owned by the document
    std::array<std::unique_ptr<PdfFont>, 4> m_fallbacks;
    std::array<std::unique_ptr<PdfFont>, 8> m_prime;  // Courier Prime's faces (prime_index), as drawn
    std::array<std::string, 8> m_prime_data;          // their TrueType files, kept while fonts use them
    std::array<FT_Face, 8> m_prime_coverage{};
    // Indexed by the handles add_image returns; each image stays owned here until the document has
    // been written.
    std::vector<std::unique_ptr<PdfImage>> m_images;
    std::map<int, cid_font> m_cid_fonts;  // by the catalogue's face id
    std::set<hb_script_t> m_missing;      // scripts drawn without a font of their own
    std::map<std::pair<int, unsigned>, int> m_pictures;  // colour glyphs' images, by face id and glyph
};

}  // namespace

// Returns the PDF canvas for the given info, with nothing but its title, creator and producer set
// until pages are added.
std::unique_ptr<pdf_canvas> make_podofo_canvas(const pdf_document_info& info) {
    return std::make_unique<podofo_canvas>(info);
}

}  // namespace rq::core
