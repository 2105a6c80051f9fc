// The PDF export read back with poppler-utils: what a viewer shows, where, and in which fonts.
#include "pdf_export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "export_payload.hpp"
#include "file_service.hpp"
#include "image_fixtures.hpp"
#include "plain_text_export.hpp"
#include "poppler.hpp"
#include "temp_folder.hpp"
#include "test_data.hpp"

namespace {

using rq::core::export_request;

// Descenders of the standard fonts' AFM metrics, in em: poppler's word boxes end there below the baseline.
constexpr double courier_descender = 0.157;
// Used only in the props-list test: a 12 pt Helvetica word box ends 0.207 × 12 = 2.484 pt below
// its baseline, and subtracting that gives the baseline.
constexpr double helvetica_descender = 0.207;

// Pairs the file the export wrote with the report that export_pdf returned. The report stays
// default-constructed when the export fails, so its page count is 0 and it has no warnings.
struct exported {
    std::string path;
    rq::core::pdf_export_report report;
};

// The export runs inside write_file_atomic's callback and writes straight into its sink. A failed
// export is passed on through rq::fail, so the write fails as well and the EXPECT below records
// it. The path is returned either way, so the test carries on and its later checks fail on their
// own.
exported export_to(const temp_folder& dir, const std::string& name, export_request request) {
    exported out{dir.file(name), {}};
    // The lambda captures `out` and `request` by reference: the report is stored into `out` from
    // inside the callback, and the request is moved from inside it.
    auto written = rq::write_file_atomic(out.path, [&](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
        auto report = rq::core::export_pdf(std::move(request), sink);
        if (!report) return rq::fail(report.error());
        out.report = std::move(report).value();
        return rq::unit{};
    });
    // The error text is only streamed when the write failed, so a passing run builds no message.
    EXPECT_TRUE(written) << (written ? "" : written.error());
    return out;
}

// A payload that does not parse records a non-fatal failure and yields a default request, so the
// test still exports something and reports every later mismatch too.
export_request from_payload(const std::string& json) {
    auto request = rq::core::parse_export_payload(json);
    EXPECT_TRUE(request) << (request ? "" : request.error());
    return request ? std::move(request).value() : export_request{};
}

// The sample script's JSON is spliced in as the document. `more` lands after the options inside
// the same object, so it must begin with a comma, as the characters list in the fonts test does.
std::string sample_payload(const std::string& options, const std::string& more = "") {
    return R"({"title":"Untitled Project","document":)" + test_data("sample_script.json") + R"(,"options":)" + options +
           more + "}";
}

// `occurrence` counts down over the words on that page whose text matches exactly, so 2 returns
// the second match. A value of 0 or less never reaches zero, so it always ends in the failure
// below.
const poppler::word* find(const std::vector<poppler::word>& words, int page, const std::string& text,
                          int occurrence = 1) {
    for (const auto& w : words)
        if (w.page == page && w.text == text && --occurrence == 0) return &w;
    ADD_FAILURE() << "no word '" << text << "' on page " << page;
    return nullptr;
}

// The 1e-9 nudge makes a value that should end in 5 round up even when the division by 72 leaves
// it stored just below that.
std::string hundredths(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", value + 1e-9);
    return out;
}

// Positions are compared in inches to two decimals, so a shift of a single point (0.014 in)
// changes the string.
TEST(PdfExport, SampleScriptWhereAViewerSeesIt) {
    temp_folder dir;
    auto pdf = export_to(dir, "sample.pdf", from_payload(sample_payload(R"({"includeTitlePage":true})")));
    EXPECT_EQ(pdf.report.pages, 2);
    EXPECT_TRUE(pdf.report.warnings.empty());
    EXPECT_EQ(poppler::info(pdf.path, "Pages"), "2");
    EXPECT_EQ(poppler::info(pdf.path, "Page size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(poppler::info(pdf.path, "Title"), "Untitled Project");
    EXPECT_EQ(poppler::info(pdf.path, "Creator"), "ReelQuill");

    auto words = poppler::words(pdf.path);
    // The title is centred: 24 pt Courier is 0.6 × 24 = 14.4 pt = 0.2 in per character, and the
    // page is 595.276 / 72 = 8.27 in wide, so (8.27 − 3.2) / 2 = 2.53.
    struct {
        int page;
        const char* word;  // the first word of a line
        int occurrence;
        const char* x;
        const char* y;  // baseline
        double size;
        double descender;
    } cases[] = {
        {1, "UNTITLED", 1, "2.53", "4.85", 24, courier_descender},  // "UNTITLED PROJECT", 16 characters of 0.2 in
        {1, "Written", 1, "3.63", "5.85", 12, courier_descender},
        {1, "Unknown", 1, "3.43", "6.04", 12, courier_descender},
        {2, "INT.", 1, "1.50", "1.16", 12, courier_descender},
        {2, "Sunlight", 1, "1.50", "1.48", 12, courier_descender},
        {2, "pours", 1, "1.50", "1.64", 12, courier_descender},
        {2, "JOHN", 2, "3.50", "1.96", 12, courier_descender},  // the first is in the action
        {2, "(sighs)", 1, "3.00", "2.28", 12, courier_descender},
        {2, "Another", 1, "2.50", "2.60", 12, courier_descender},
        {1, "Created", 1, "3.22", "11.19", 10, courier_descender},
        {2, "Created", 1, "3.22", "11.19", 10, courier_descender},
    };
    // find has already recorded a missing word, so the loop only skips the position checks for it.
    for (const auto& c : cases) {
        auto* w = find(words, c.page, c.word, c.occurrence);
        if (!w) continue;
        EXPECT_EQ(hundredths(w->x_min / 72), c.x) << c.word;
        // A 12 pt Courier box bottom sits 0.157 × 12 = 1.884 pt below the baseline. Subtracting
        // that before dividing by 72 gives the baseline in inches.
        EXPECT_EQ(hundredths((w->y_max - c.descender * c.size) / 72), c.y) << c.word;
    }
    // With -layout each visual line is one text line, so grep -c counts the lines of page 2 that
    // contain the word. Its output is the count followed by a newline.
    EXPECT_EQ(poppler::run("pdftotext -f 2 -l 2 -layout " + poppler::quote(pdf.path) + " - | grep -c exhausted"),
              "1\n");
}

TEST(PdfExport, StandardFontsAreNotEmbeddedAndOtherTextUsesAnEmbeddedSubset) {
    temp_folder dir;
    auto plain = export_to(dir, "plain.pdf",
                           from_payload(sample_payload(R"({"includeCharacters":true})",
                                                       R"(,"characters":[{"name":"John","description":"Tired."}])")));
    // Without Unicode text, every font must be one of the standard Type 1 faces, referenced by
    // name and never embedded.
    std::vector<std::string> names;
    for (const auto& f : poppler::fonts(plain.path)) {
        names.push_back(f.name);
        EXPECT_FALSE(f.embedded) << f.name;
        EXPECT_EQ(f.type, "Type 1") << f.name;
        EXPECT_EQ(f.encoding, "WinAnsi") << f.name;
    }
    // The names are sorted so the comparison does not depend on the order in which poppler lists
    // the fonts.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Courier", "Courier-Bold", "Courier-Oblique", "Helvetica", "Helvetica-Bold"}));

    // Text beyond WinAnsi shows and copies: the rupee sign, Latin beyond Latin-1, Greek, Cyrillic.
    const std::string dialogue = "It costs ₹500, Łódź, αβγ, Жук — café.";
    const std::string description = "Ωmega ₹ Ärger ő";
    auto unicode = export_to(
        dir, "unicode.pdf",
        from_payload(R"({"document":{"type":"doc","content":[{"type":"dialogue","content":[{"type":"text","text":")" +
                     dialogue +
                     R"("}]}]},"options":{"includeCharacters":true},"characters":[{"name":"Ana","description":")" +
                     description + R"("}]})"));
    // A '+' in the name marks a subset's tag prefix. Fonts without one are standard faces and must
    // stay unembedded. Every subset must be embedded, carry a Unicode map so its text copies, and
    // be a CID TrueType font.
    int fallbacks = 0;
    for (const auto& f : poppler::fonts(unicode.path)) {
        if (f.name.find('+') == std::string::npos) {
            EXPECT_FALSE(f.embedded) << f.name;
            continue;
        }
        ++fallbacks;
        EXPECT_TRUE(f.embedded && f.subset && f.unicode) << f.name;
        EXPECT_EQ(f.type, "CID TrueType") << f.name;
    }
    EXPECT_EQ(fallbacks, 2);  // the monospace face for the script, the sans face for the list
    const std::string text = poppler::run("pdftotext " + poppler::quote(unicode.path) + " -");
    // The dialogue is checked in two pieces, up to ", Ж" and then from the Cyrillic word on.
    EXPECT_NE(text.find(dialogue.substr(0, dialogue.find(", Ж"))), std::string::npos) << text;
    EXPECT_NE(text.find("Жук —"), std::string::npos) << text;
    EXPECT_NE(text.find(description), std::string::npos) << text;

    // The fallback is scaled to Courier's width: the run after it starts where 0.6 em per character puts it.
    auto words = poppler::words(unicode.path);
    auto* price = find(words, 1, "₹500,");
    ASSERT_TRUE(price);
    // The dialogue starts at 2.5 in = 180 pt. "It costs " is 9 characters of 0.6 × 12 = 7.2 pt, so
    // "₹500," starts at 180 + 64.8 = 244.8 pt. Its 5 characters end at 180 + 14 × 7.2 = 280.8 pt
    // only if the fallback rupee glyph is also 7.2 pt wide.
    EXPECT_NEAR(price->x_min, 2.5 * 72 + 9 * 7.2, 0.01);
    EXPECT_NEAR(price->x_max, 2.5 * 72 + 14 * 7.2, 0.01);
}

TEST(PdfExport, PicturesOfEveryKindShowAsDrawn) {
    using fixtures::png_kind;
    struct colour {
        int r, g, b;
    };
    // half_blue is blue at alpha 128 over the white page: red and green come out at about 255 ×
    // 127 / 255 = 127, within the tolerance of 128.
    const colour red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0}, white{255, 255, 255}, half_blue{128, 128, 255};
    // Colour B is expected white wherever it is hidden (tRNS, or alpha 0) because the white page
    // shows through. The gray tRNS fixture also draws A white, hence white for both colours.
    struct {
        const char* name;
        std::string bytes;
        colour a, b;
    } cases[] = {
        {"png gray 1", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY, 1, false, false}), black, white},
        {"png gray 2", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY, 2, false, false}), black, white},
        {"png gray 4", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY, 4, false, false}), black, white},
        {"png gray 8", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY, 8, false, false}), black, white},
        {"png gray 16", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY, 16, false, false}), black, white},
        {"png gray tRNS", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY, 8, false, true}), white, white},
        {"png gray alpha 8", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 0}), black, white},
        {"png gray alpha 16", fixtures::make_png({"", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, 0}), black, white},
        {"png rgb 8", fixtures::make_png({"", PNG_COLOR_TYPE_RGB, 8, false, false}), red, blue},
        {"png rgb 16", fixtures::make_png({"", PNG_COLOR_TYPE_RGB, 16, false, false}), red, blue},
        {"png rgb interlaced", fixtures::make_png({"", PNG_COLOR_TYPE_RGB, 8, true, false}), red, blue},
        {"png rgb tRNS", fixtures::make_png({"", PNG_COLOR_TYPE_RGB, 8, false, true}), red, white},
        {"png palette 1", fixtures::make_png({"", PNG_COLOR_TYPE_PALETTE, 1, false, false}), red, blue},
        {"png palette 2", fixtures::make_png({"", PNG_COLOR_TYPE_PALETTE, 2, false, false}), red, blue},
        {"png palette 4 interlaced", fixtures::make_png({"", PNG_COLOR_TYPE_PALETTE, 4, true, false}), red, blue},
        {"png palette 8", fixtures::make_png({"", PNG_COLOR_TYPE_PALETTE, 8, false, false}), red, blue},
        {"png palette tRNS", fixtures::make_png({"", PNG_COLOR_TYPE_PALETTE, 8, false, true}), red, white},
        {"png rgba 8", fixtures::make_png({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 0}), red, white},
        {"png rgba half", fixtures::make_png({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 128}), red, half_blue},
        {"png rgba 16", fixtures::make_png({"", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, 0}), red, white},
        {"jpeg gray", fixtures::make_jpeg(1), black, white},
        {"jpeg rgb", fixtures::make_jpeg(3), red, blue},
        {"jpeg progressive", fixtures::make_jpeg(3, true), red, blue},
        {"jpeg adobe cmyk", fixtures::make_jpeg(4), black, white},
        {"webp", fixtures::make_webp(false), red, blue},
        {"webp alpha", fixtures::make_webp(true), red, white},
    };
    temp_folder dir;
    // At 36 dpi one inch is 36 pixels, so each 0.75 in quadrant of the picture is 27 pixels
    // across.
    constexpr int dpi = 36;
    for (const auto& c : cases) {
        export_request request;
        // Only the character list is exported; its picture is looked for on rendered page 2.
        request.options = {.script = false, .characters = true};
        const std::string url = fixtures::data_url(c.bytes);
        // The photo is passed as a view of `url`, which lives to the end of this iteration, past
        // export_to.
        request.characters = {{"Pictured", std::string_view(url), ""}};
        auto pdf = export_to(dir, "picture.pdf", std::move(request));
        // Every supported kind must decode without a warning.
        EXPECT_TRUE(pdf.report.warnings.empty()) << c.name << ": " << pdf.report.warnings.front();
        auto page = poppler::render(pdf.path, 2, dpi, dir.file("page"));
        ASSERT_GT(page.width, 0) << c.name;
        // The picture fills the 1.5 in square at (1, 1.7): sample the middle of each quadrant.
        struct {
            double x, y;
            colour expected;
        } samples[] = {{1.375, 2.075, c.a}, {2.125, 2.075, c.b}, {1.375, 2.825, c.b}, {2.125, 2.825, c.a}};
        // The square spans x 1 to 2.5 in and y 1.7 to 3.2 in, so the quadrant centres lie 0.375
        // and 1.125 in from its edges: x 1.375 and 2.125, y 2.075 and 2.825. The A–B–B–A order
        // follows is_a.
        for (const auto& s : samples) {
            auto got = page.at(s.x, s.y, dpi);
            // ±40 per channel absorbs lossy JPEG colours and the rounding of half-transparent
            // blue.
            EXPECT_NEAR(got.r, s.expected.r, 40) << c.name << " at " << s.x << "," << s.y;
            EXPECT_NEAR(got.g, s.expected.g, 40) << c.name << " at " << s.x << "," << s.y;
            EXPECT_NEAR(got.b, s.expected.b, 40) << c.name << " at " << s.x << "," << s.y;
        }
        // Nothing outside the square: the page is white just beyond its corners.
        auto outside = page.at(2.55, 3.25, dpi);
        // The point (2.55, 3.25) lies 0.05 in beyond the square's bottom-right corner, and 765 = 3
        // × 255 demands pure white there, with no bleed.
        EXPECT_EQ(outside.r + outside.g + outside.b, 765) << c.name;
    }
}

// Noise defeats flat-colour sampling: a wrong predictor, row length or colour count garbles it.
TEST(PdfExport, PayloadPicturesReachThePdfBitForBit) {
    // Neither side is a multiple of 8, and a row is 61 × 3 = 183 bytes, so a wrong stride or bit
    // packing cannot line up by chance.
    constexpr int width = 61, height = 37;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator; each byte comes from bits 16 to 23 of the state,
    // so a failing run repeats exactly.
    for (auto& p : pixels) p = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only reports the size needed; the second writes into the
    // buffer, and the resize trims the string to the bytes actually written.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string png_bytes(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&png, png_bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    png_bytes.resize(size);
    const std::string jpeg = fixtures::make_jpeg(3);
    // Data URLs longer than a memory page, so that the export gives their text back as it goes.
    const std::string jpeg_url = fixtures::data_url(jpeg + std::string(9000, '\0'), "image/jpeg");
    const std::string png_url = fixtures::data_url(png_bytes);
    const std::string payload = R"({"options":{"includeScript":false,"includeCharacters":true},"characters":[)"
                                R"({"name":"A","photoDataUrl":")" + jpeg_url + R"("},{"name":"B","photoDataUrl":")" +
                                png_url + R"("}]})";

    temp_folder dir;
    auto pdf = export_to(dir, "pictures.pdf", from_payload(payload));
    ASSERT_TRUE(pdf.report.warnings.empty()) << pdf.report.warnings.front();
    // pdfimages lists the encoding "jpeg" only when the JPEG is stored as its own compressed
    // stream, not decoded and re-encoded.
    const std::string list = poppler::run("pdfimages -list " + poppler::quote(pdf.path));
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
    // -all writes each image in its stored format, numbered in page order: character A's JPEG
    // first, then B's PNG.
    poppler::run("pdfimages -all " + poppler::quote(pdf.path) + " " + poppler::quote(dir.file("img")));
    // The JPEG is the file's own bytes, trailing data and all.
    auto extracted_jpeg = rq::read_file(dir.file("img-000.jpg"));
    ASSERT_TRUE(extracted_jpeg);
    // The 9000 zero bytes after the JPEG's end must survive into the PDF as well.
    EXPECT_TRUE(extracted_jpeg.value() == jpeg + std::string(9000, '\0'));
    png_image back{};
    back.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&back, dir.file("img-001.png").c_str()));
    // The format is set after the header is read, so finish_read converts to 3 bytes per pixel,
    // the layout of `pixels`.
    back.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> read(PNG_IMAGE_SIZE(back));
    ASSERT_TRUE(png_image_finish_read(&back, nullptr, read.data(), 0, nullptr));
    EXPECT_EQ(back.width, unsigned{width});
    EXPECT_TRUE(read == pixels);

    // A request that shares its text with another keeps it whole for the other.
    auto request = from_payload(payload);
    // `other` is copied before `request` is moved into the export. Its photo texts must still
    // equal the original URLs afterwards.
    auto other = request;
    export_to(dir, "shared.pdf", std::move(request));
    EXPECT_TRUE(*other.characters[0].photo == jpeg_url);
    EXPECT_TRUE(*other.characters[1].photo == png_url);
}

TEST(PdfExport, PicturesThatCannotBeDrawnAreLeftOutWithAWarning) {
    const std::string png = fixtures::make_png({"", PNG_COLOR_TYPE_RGB, 8, false, false});
    temp_folder dir;
    // Three pictures fail in different ways (damaged Base64, a non-image payload, a PNG cut in
    // half), and a whole PNG follows them. The warnings must come in list order.
    auto pdf = export_to(dir, "broken.pdf",
                         from_payload(R"({"options":{"includeScript":false,"includeProps":true},"props":[
        {"name":"Cup","photoDataUrl":"data:image/png;base64,%%%","description":"Blue."},
        {"name":"Hat","photoDataUrl":"data:text/plain;base64,aGVsbG8=","description":"Red."},
        {"name":"Cut","photoDataUrl":")" +
                                      fixtures::data_url(png.substr(0, png.size() / 2)) + R"(","description":"Half."},
        {"name":"Fine","photoDataUrl":")" +
                                      fixtures::data_url(png) + R"(","description":"Whole."}]})"));
    EXPECT_EQ(pdf.report.warnings,
              (std::vector<std::string>{"Failed to add image: the data URL's Base64 text is damaged",
                                        "Failed to add image: not a JPEG, PNG or WebP picture",
                                        "Failed to add image: truncated PNG picture"}));
    auto words = poppler::words(pdf.path);
    // Each broken entry keeps its name and description, with the description 0.20 in below the
    // name, the same spacing as an entry that has no picture.
    for (const char* name : {"Cup", "Hat", "Cut"}) {
        auto* label = find(words, 2, name);
        auto* below = find(words, 2,
                           name == std::string("Cup")   ? "Blue."
                           : name == std::string("Hat") ? "Red."
                                                        : "Half.");
        ASSERT_TRUE(label && below);
        EXPECT_EQ(hundredths((below->y_max - label->y_max) / 72), "0.20") << name;  // no room kept for the picture
    }
    auto* fine = find(words, 2, "Fine");
    auto* whole = find(words, 2, "Whole.");
    ASSERT_TRUE(fine && whole);
    // The picture adds 1.60 in between Fine's name and its description.
    EXPECT_EQ(hundredths((whole->y_max - fine->y_max) / 72), "1.80");
    // Subtracting helvetica_descender × 12 = 2.484 pt turns the box bottom into Fine's baseline.
    EXPECT_EQ(hundredths((fine->y_max - helvetica_descender * 12) / 72), "4.20");  // 1.5 + 3 entries of 0.9
}

// Every block the editor can hold, and blocks it cannot, print their text in both exports.
TEST(PdfExport, TextOfEveryBlockKindReachesThePdfAndTheTextFile) {
    // These helpers splice text into JSON without escaping, so the texts must hold no quotes. The
    // "\\n" in the code block is JSON's newline escape.
    auto text = [](const std::string& t) { return R"({"type":"text","text":")" + t + R"("})"; };
    auto paragraph = [&](const std::string& t) { return R"({"type":"paragraph","content":[)" + text(t) + "]}"; };
    auto item = [](const std::string& content) { return R"({"type":"listItem","content":[)" + content + "]}"; };
    const std::string long_item = "Keys rattle on the ring as she runs down the stairs and out into the rain.";
    const std::string document = R"({"type":"doc","content":[)"
        R"({"type":"action","content":[)" + text("Standing still.") + "]},"
        R"({"type":"orderedList","attrs":{"start":1,"type":null},"content":[)" + item(paragraph("She grabs the key.")) +
        "," + item(paragraph(long_item)) + "]},"
        R"({"type":"bulletList","content":[)" + item(paragraph("Loose papers") +
        R"(,{"type":"orderedList","attrs":{"start":7},"content":[)" + item(paragraph("Seventh inner")) + "]}") + "]},"
        R"({"type":"blockquote","content":[)" + paragraph("Quoted words.") + "]},"
        R"({"type":"codeBlock","attrs":{"language":null},"content":[)" + text("line one\\n  line two") + "]},"
        R"({"type":"heading","attrs":{"level":1},"content":[)" + text("ACT TWO") + "]},"
        R"({"type":"horizontalRule"},)" + paragraph("Plain paragraph.") + ","
        R"({"type":"callout","content":[)" + paragraph("Unknown kind.") + "]}]}";

    // The same document is parsed twice, once for the text export's script and once for the PDF,
    // so each export works on its own request.
    const std::string txt = rq::core::plain_text_export(from_payload(R"({"document":)" + document + "}").script);
    temp_folder dir;
    auto pdf = export_to(dir, "kinds.pdf", from_payload(R"({"document":)" + document + "}"));

    // The PDF's lines as a viewer reads them: words on one baseline, and the x of the first.
    std::map<long, std::pair<std::string, double>> pdf_lines;
    for (const auto& w : poppler::words(pdf.path)) {
        auto& [line, x] = pdf_lines[std::lround(w.y_max * 10)];
        if (line.empty()) x = w.x_min / 72;
        line += (line.empty() ? "" : " ") + w.text;
    }
    // Returns the first line whose whole text equals `wanted`, or nullptr.
    auto pdf_line = [&](const std::string& wanted) -> const std::pair<std::string, double>* {
        for (const auto& [y, line] : pdf_lines)
            if (line.first == wanted) return &line;
        return nullptr;
    };

    struct {
        const char* kind;
        std::string txt_line;  // a whole line of the text file
        const char* x;         // where the line starts in the PDF
    } cases[] = {
        {"action", "Standing still.", "1.50"},
        {"ordered list", "1. She grabs the key.", "1.50"},
        {"long list item, first line", "2. Keys rattle on the ring as she runs down the", "1.50"},
        {"long list item, under its text", "   stairs and out into the rain.", "1.80"},
        {"bullet list", "- Loose papers", "1.50"},
        {"nested list from its start", "  7. Seventh inner", "1.70"},
        {"blockquote", "Quoted words.", "1.50"},
        {"code block", "line one", "1.50"},
        {"code block, second line", "  line two", "1.70"},
        {"heading", "ACT TWO", "1.50"},
        {"paragraph", "Plain paragraph.", "1.50"},
        {"unknown block kind", "Unknown kind.", "1.50"},
    };
    for (const auto& c : cases) {
        // The text file does not wrap, so the two wrapped PDF lines are not lines of the text
        // file; the long item is checked whole at the end.
        if (!std::string(c.kind).starts_with("long list item")) {
            EXPECT_NE(("\n" + txt).find("\n" + c.txt_line + "\n"), std::string::npos) << c.kind << "\n" << txt;
        }
        // PDF words carry no leading spaces, so the indent is checked through x instead of the
        // text.
        std::string words = c.txt_line.substr(c.txt_line.find_first_not_of(' '));
        auto* line = pdf_line(words);
        ASSERT_TRUE(line) << c.kind << ": no PDF line '" << words << "'";
        EXPECT_EQ(hundredths(line->second), c.x) << c.kind;
    }
    // The text file does not wrap: the long item is one line.
    EXPECT_NE(txt.find("\n2. " + long_item + "\n"), std::string::npos) << txt;
}

TEST(PdfExport, UntitledProjectsAndEmptyExports) {
    temp_folder dir;
    // An empty title and no script still produce a file.
    auto pdf = export_to(dir, "empty.pdf", from_payload(R"({"title":"","options":{"includeScript":false}})"));
    EXPECT_EQ(poppler::info(pdf.path, "Title"), "Untitled");
    EXPECT_EQ(poppler::info(pdf.path, "Pages"), "1");
    auto words = poppler::words(pdf.path);
    // With nothing selected, one page holds only the three-word footer.
    ASSERT_EQ(words.size(), 3u);  // the footer alone
    EXPECT_EQ(words[0].text, "Created");
}

}  // namespace
