/*
 * Checks that prepare_image hands JPEG bytes and the plainer PNG kinds through unchanged, decodes
 * the other PNG kinds to 8-bit samples with a separate alpha plane, and reports damaged input with
 * exact messages. It also checks that decode_data_url turns Base64 and percent-encoded data URLs
 * into bytes. Each test runs a table of cases through one call and compares the result fields or
 * the exact error text, so a reworded message breaks a test. PNG pass-through is judged by
 * comparing the prepared data with the file's IDAT payload as extracted by idat_of, and every
 * picture comes from the image_fixtures helpers.
 */
#include "pdf_image.hpp"

#include <gtest/gtest.h>

#include "image_fixtures.hpp"

namespace {

using rq::core::decode_data_url;
using rq::core::image_colours;
using rq::core::prepare_image;

// The concatenated IDAT data of a PNG file.
std::string idat_of(const std::string& png) {
    std::string data;
    // Walks the chunks after the 8-byte PNG signature. Each chunk is a 4-byte length, a 4-byte
    // type, its data and a 4-byte checksum, hence the 12 bytes of overhead, and the walk stops
    // once fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        // The length is big-endian: the bytes 00 00 01 0A give 266.
        const size_t length = (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3];
        // Only IDAT chunks are kept, appended in file order, so image data split over several IDAT
        // chunks comes back as one stream.
        if (png.compare(at + 4, 4, "IDAT") == 0) data += png.substr(at + 8, length);
        at += 12 + length;
    }
    return data;
}

TEST(PdfImage, DataUrlsDecode) {
    // The percent-encoded case ends in a lone %2, which must come through as those two characters
    // rather than fail. An empty payload after the comma is valid and yields no bytes, unlike a
    // URL with no comma at all.
    struct {
        std::string url;
        std::string bytes;
    } good[] = {
        {"data:image/png;base64,aGVsbG8=", "hello"},
        {"data:image/png;base64,aGVsbG8", "hello"},     // padding may be left out
        {"data:;BASE64,aGVs\nbG8h", "hello!"},          // white space is skipped
        {"data:image/png;base64,-_8=", "\xfb\xff"},     // URL-safe alphabet
        {"data:image/svg+xml,%3Csvg%3E%2", "<svg>%2"},  // percent-encoded
        {"data:image/png;base64,", ""},
    };
    for (const auto& c : good) {
        auto bytes = decode_data_url(c.url);
        // The error text is streamed only when the assertion fails, so error() is never read on a
        // successful result. ASSERT stops the test at the first bad case.
        ASSERT_TRUE(bytes) << c.url << ": " << bytes.error();
        EXPECT_EQ(bytes.value(), c.bytes) << c.url;
    }
    // A single Base64 character cannot make a byte, and any character after the padding is
    // rejected, so both give the same damage message as a stray '*'.
    struct {
        std::string url;
        std::string error;
    } bad[] = {
        {"data:image/png;base64", "the data URL has no data"},
        {"data:image/png;base64,aGV*bG8=", "the data URL's Base64 text is damaged"},
        {"data:image/png;base64,aGVsbG8=x", "the data URL's Base64 text is damaged"},
        {"data:image/png;base64,a", "the data URL's Base64 text is damaged"},
        {"blob:x", "not a data URL"},
    };
    for (const auto& c : bad) {
        auto bytes = decode_data_url(c.url);
        ASSERT_FALSE(bytes) << c.url;
        EXPECT_EQ(bytes.error(), c.error) << c.url;
    }
}

// A kind passes through when its IDAT data can be embedded as it stands. In this table that means
// gray or palette at up to 8 bits, or 8-bit RGB, not interlaced and without transparency; the
// 16-bit, interlaced and alpha-bearing kinds are decoded.
TEST(PdfImage, CommonPngKindsPassThroughAndTheRestAreDecoded) {
    struct {
        fixtures::png_kind kind;
        bool passes;
        image_colours colours;
        int components;
        bool alpha;
    } cases[] = {
        {{"gray 1", PNG_COLOR_TYPE_GRAY, 1, false, false}, true, image_colours::gray, 1, false},
        {{"gray 4", PNG_COLOR_TYPE_GRAY, 4, false, false}, true, image_colours::gray, 1, false},
        {{"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false}, true, image_colours::rgb, 3, false},
        {{"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false}, true, image_colours::indexed, 1, false},
        {{"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false}, true, image_colours::indexed, 1, false},
        {{"rgb 16", PNG_COLOR_TYPE_RGB, 16, false, false}, false, image_colours::rgb, 3, false},
        {{"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, true, false}, false, image_colours::rgb, 3, false},
        {{"palette with tRNS", PNG_COLOR_TYPE_PALETTE, 4, false, true}, false, image_colours::rgb, 3, true},
        {{"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 0}, false, image_colours::rgb, 3, true},
        {{"rgba opaque", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 255}, false, image_colours::rgb, 3, false},
        {{"gray alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, 0}, false, image_colours::gray, 1, true},
    };
    for (const auto& c : cases) {
        const std::string png = fixtures::make_png(c.kind);
        auto image = prepare_image(png);
        ASSERT_TRUE(image) << c.kind.name << ": " << image.error();
        EXPECT_EQ(image.value().width, 16) << c.kind.name;
        EXPECT_EQ(image.value().height, 16) << c.kind.name;
        EXPECT_FALSE(image.value().dct) << c.kind.name;
        // Pass-through is seen as byte equality with the concatenated IDAT payload, so the data of
        // every decoded kind must differ from it.
        EXPECT_EQ(image.value().data == idat_of(png), c.passes) << c.kind.name;
        // Decoded pictures always come out at 8 bits, so the 16-bit kinds are reduced, while
        // passed-through data keeps its own depth.
        EXPECT_EQ(image.value().bits, c.passes ? c.kind.depth : 8) << c.kind.name;
        EXPECT_EQ(image.value().colours, c.colours) << c.kind.name;
        EXPECT_EQ(image.value().components, c.components) << c.kind.name;
        // A palette with tRNS becomes RGB with an alpha plane. The two RGBA cases differ only in
        // their last fixture field, and the one with 255 there gets no alpha plane.
        EXPECT_EQ(!image.value().alpha.empty(), c.alpha) << c.kind.name;
    }
}

TEST(PdfImage, JpegGoesThroughWithItsColours) {
    struct {
        int components;
        bool progressive;
        image_colours colours;
        bool inverted;
    } cases[] = {{1, false, image_colours::gray, false},
                 {3, false, image_colours::rgb, false},
                 {3, true, image_colours::rgb, false},
                 {4, false, image_colours::cmyk, true}};
    for (const auto& c : cases) {
        const std::string jpeg = fixtures::make_jpeg(c.components, c.progressive);
        auto image = prepare_image(jpeg);
        ASSERT_TRUE(image) << image.error();
        // JPEG is not re-encoded, whether baseline or progressive: dct is set and the data equals
        // the input byte for byte.
        EXPECT_TRUE(image.value().dct);
        EXPECT_EQ(image.value().data, jpeg);
        EXPECT_EQ(image.value().colours, c.colours);
        // Only the four-component JPEG is CMYK, and it is flagged as inverted.
        EXPECT_EQ(image.value().inverted, c.inverted);
        EXPECT_EQ(image.value().width, 16);
    }
}

TEST(PdfImage, DamagedPicturesNameTheirFault) {
    const std::string png = fixtures::make_png({"rgb", PNG_COLOR_TYPE_RGB, 8, false, false});
    // The RGBA picture is used because it must be decoded, so its truncation is found while
    // decoding rather than while copying IDAT data. Cutting 12 bytes removes exactly the size of a
    // chunk with no data.
    const std::string rgba = fixtures::make_png({"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false});
    const std::string jpeg = fixtures::make_jpeg(3);
    const std::string webp = fixtures::make_webp(true);
    std::string flipped = png;
    // png.find("IDAT") + 4 is the first data byte of the first IDAT chunk. XOR with 0x55 changes a
    // byte partway into the payload, so the chunk's checksum no longer matches.
    flipped[idat_of(png).size() / 2 + png.find("IDAT") + 4] ^= 0x55;
    std::string no_header = jpeg;
    no_header.replace(no_header.find("\xFF\xC0"), 2, "\xFF\xE5");  // the frame header becomes an APP segment
    struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"text", "hello", "not a JPEG, PNG or WebP picture"},
        {"empty", "", "not a JPEG, PNG or WebP picture"},
        {"PNG checksum", flipped, "damaged PNG picture: bad checksum in chunk IDAT"},
        {"PNG cut short", png.substr(0, png.size() - 20), "truncated PNG picture"},
        {"PNG signature only", png.substr(0, 8), "truncated PNG picture"},
        {"decoded PNG cut short", rgba.substr(0, rgba.size() - 12), "truncated PNG picture"},
        {"JPEG cut short", jpeg.substr(0, jpeg.size() / 2), "truncated JPEG picture"},
        {"JPEG header only", jpeg.substr(0, 3), "truncated JPEG picture"},
        {"JPEG without a frame", no_header, "damaged JPEG picture: no frame header before its image data"},
        {"WebP cut short", webp.substr(0, 20), "truncated WebP picture"},
    };
    // Empty input and plain text share the unknown-format message. Truncation messages name only
    // the format, while damage messages add the specific fault.
    for (const auto& c : cases) {
        auto image = prepare_image(c.bytes);
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error(), c.error) << c.name;
    }
}

}  // namespace
