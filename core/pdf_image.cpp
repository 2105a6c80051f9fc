/*
 * Turns picture bytes from a data URL into image data for the PDF. prepare_image picks a reader
 * from the leading signature bytes: a JPEG's header is scanned only for its size and colour
 * components and the file is kept whole; a PNG's chunks are checked and, for the plain kinds,
 * their joined IDAT data is kept; other PNGs and every WebP are decoded to 8-bit pixels.
 * from_pixels compresses decoded pixels again as Paeth-filtered zlib streams, with alpha split off
 * into a separate mask. decode_data_url runs first, undoing Base64 or percent encoding.
 */
#include "pdf_image.hpp"

#include <png.h>
#include <strings.h>
#include <webp/decode.h>
#include <libdeflate.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace rq::core {
namespace {

// Decoding larger pictures would take more memory than the export should.
constexpr uint64_t max_pixels = 100'000'000;

// Big-endian readers for PNG chunk fields and JPEG segment lengths.
uint32_t be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
unsigned be16(const unsigned char* p) {
    return (unsigned{p[0]} << 8) | p[1];
}

// Both the standard and the URL-safe Base64 alphabets are accepted, so '+' and '-' both give 62
// and '/' and '_' both give 63; anything else, '=' included, gives -1.
int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rows with PNG filter bytes (Paeth, which suits photographs and flat art alike), then zlib.
result<std::string> deflate_rows(const unsigned char* pixels, size_t width, size_t height, size_t channels,
                                 size_t stride, size_t channel_offset, size_t pixel_size) {
    // Each filtered row is one filter-type byte followed by `row` sample bytes, hence the extra
    // byte per row.
    const size_t row = width * channels;
    std::string filtered((row + 1) * height, '\0');
    auto* out = reinterpret_cast<unsigned char*>(filtered.data());
    for (size_t y = 0; y < height; ++y) {
        // `stride` steps through source rows and `pixel_size` through source pixels, while
        // `channel_offset` picks which samples are taken, so one routine serves the colour of a
        // buffer (offset 0) and its alpha (offset channels - 1, one sample).
        const unsigned char* line = pixels + y * stride;
        const unsigned char* above = y > 0 ? pixels + (y - 1) * stride : nullptr;
        unsigned char* target = out + y * (row + 1);
        target[0] = 4;
        for (size_t x = 0; x < width; ++x) {
            for (size_t c = 0; c < channels; ++c) {
                const size_t at = x * pixel_size + channel_offset + c;
                // Left, above and upper-left neighbours of the same sample; off the top row or
                // left column they count as 0.
                int a = x > 0 ? line[at - pixel_size] : 0;
                int b = above ? above[at] : 0;
                int d = x > 0 && above ? above[at - pixel_size] : 0;
                int p = a + b - d;
                int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - d);
                // Ties go to left, then above. Example: a = 10, b = 20, d = 15 gives p = 15, pa =
                // 5, pb = 5, pc = 0, so 15 is predicted and a sample of 19 is stored as 4.
                int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : d;
                // The difference wraps modulo 256 through the unsigned char cast, which the
                // decoder undoes.
                target[1 + x * channels + c] = static_cast<unsigned char>(line[at] - predicted);
            }
        }
    }
    // Compression level 1; the unique_ptr frees the compressor on every return path.
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(libdeflate_alloc_compressor(1),
                                                                                        libdeflate_free_compressor);
    if (!compressor) return fail("cannot compress the picture");
    // The bound gives room for the worst case; a result of 0 means compression failed.
    std::string packed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()), '\0');
    const size_t size =
        libdeflate_zlib_compress(compressor.get(), out, filtered.size(), packed.data(), packed.size());
    if (size == 0) return fail("cannot compress the picture");
    packed.resize(size);
    return packed;
}

// Decoded 8-bit pixels, `channels` per pixel with alpha last when `has_alpha`.
result<pdf_image_data> from_pixels(const unsigned char* pixels, int width, int height, int channels, bool has_alpha) {
    pdf_image_data image;
    image.width = width;
    image.height = height;
    // `components` counts colour samples only; the alpha sample, when present, goes to its own
    // stream.
    image.components = has_alpha ? channels - 1 : channels;
    image.colours = image.components == 1 ? image_colours::gray : image_colours::rgb;
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    auto colour = deflate_rows(pixels, width, height, image.components, stride, 0, channels);
    if (!colour) return fail(colour.error());
    image.data = std::move(colour).value();
    if (has_alpha) {
        // Only a mask that hides something is worth keeping.
        bool opaque = true;
        // Visits each alpha sample (the last of every pixel) and stops at the first one below 255.
        for (size_t i = static_cast<size_t>(channels) - 1; i < stride * height && opaque; i += channels)
            opaque = pixels[i] == 255;
        if (!opaque) {
            // The mask takes one sample per pixel, the last channel, with the same stride and
            // pixel size as the colour pass.
            auto alpha = deflate_rows(pixels, width, height, 1, stride, channels - 1, channels);
            if (!alpha) return fail(alpha.error());
            image.alpha = std::move(alpha).value();
        }
    }
    return image;
}

// ---- JPEG: the header is read for the size and colours; the data goes through as it is.

result<pdf_image_data> prepare_jpeg(std::string bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    pdf_image_data image;
    image.dct = true;
    bool adobe = false;
    bool have_frame = false;
    // Scanning starts after the first two bytes, which prepare_image has already matched as the
    // start of a JPEG.
    size_t at = 2;
    for (;;) {
        while (at < size && p[at] == 0xFF && at + 1 < size && p[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 2 > size) return fail("truncated JPEG picture");
        if (p[at] != 0xFF) return fail("damaged JPEG picture: a marker is missing");
        const unsigned marker = p[at + 1];
        at += 2;
        // These markers stand alone with no length field, so the loop goes straight on to the next
        // marker.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) return fail("damaged JPEG picture: it ends before its image data");
        if (at + 2 > size) return fail("truncated JPEG picture");
        // A segment's length counts its own two bytes, so anything under 2 is impossible and the
        // body is length - 2.
        const size_t length = be16(p + at);
        if (length < 2 || at + length > size) return fail("truncated JPEG picture");
        const unsigned char* segment = p + at + 2;
        const size_t body = length - 2;
        if (marker == 0xEE && body >= 5 && std::memcmp(segment, "Adobe", 5) == 0) adobe = true;
        // Of the frame-header markers, only the three lowest pass; the rest fail with the reason
        // given in the message.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (marker > 0xC2) return fail("unsupported kind of JPEG picture (lossless or arithmetic coding)");
            if (body < 6) return fail("damaged JPEG picture: short frame header");
            if (segment[0] != 8) return fail("unsupported JPEG picture: 12-bit samples");
            // Frame header: sample precision, then height and width as 16-bit values, then the
            // component count.
            image.height = static_cast<int>(be16(segment + 1));
            image.width = static_cast<int>(be16(segment + 3));
            image.components = segment[5];
            if (image.width == 0 || image.height == 0) return fail("damaged JPEG picture: no size in its header");
            if (image.components != 1 && image.components != 3 && image.components != 4)
                return fail("unsupported JPEG picture: " + std::to_string(image.components) + " colour components");
            have_frame = true;
        }
        at += length;
        // After the segment where image data begins, `at` points just past its header, at the
        // coded data.
        if (marker == 0xDA) break;
    }
    if (!have_frame) return fail("damaged JPEG picture: no frame header before its image data");
    // The image data ends with the end marker; without it the file was cut short.
    size_t end = bytes.rfind("\xFF\xD9");
    if (end == std::string::npos || end < at) return fail("truncated JPEG picture");
    image.colours = image.components == 1   ? image_colours::gray
                    : image.components == 3 ? image_colours::rgb
                                            : image_colours::cmyk;
    // Four components together with an Adobe segment mark the CMYK values as stored inverted.
    image.inverted = image.components == 4 && adobe;
    // The JPEG bytes become the image data unchanged.
    image.data = std::move(bytes);
    return image;
}

// ---- PNG: the common kinds pass their compressed rows through; the rest are decoded.

result<pdf_image_data> decode_png(const std::string& bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return fail(std::string("damaged PNG picture: ") + png.message);
    // The size is checked before any pixel buffer is allocated, with a 64-bit product so large
    // dimensions cannot overflow.
    if (uint64_t{png.width} * png.height > max_pixels) {
        png_image_free(&png);
        return fail("the picture is too large (" + std::to_string(png.width) + " x " + std::to_string(png.height) +
                    ")");
    }
    const bool colour = png.format & PNG_FORMAT_FLAG_COLOR;
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    // Asks libpng for 8-bit gray or RGB, keeping alpha only when the source has it, so palettes
    // and other depths come out expanded.
    png.format = (colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
    // nothrow lets a failed allocation become an error result instead of an exception.
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[PNG_IMAGE_SIZE(png)]);
    if (!pixels) {
        png_image_free(&png);
        return fail("not enough memory for the picture");
    }
    if (!png_image_finish_read(&png, nullptr, pixels.get(), 0, nullptr))
        return fail(std::string("damaged PNG picture: ") + png.message);
    return from_pixels(pixels.get(), static_cast<int>(png.width), static_cast<int>(png.height),
                       static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(png.format)), alpha);
}

result<pdf_image_data> prepare_png(std::string bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // Chunks start after the 8-byte signature.
    size_t at = 8;
    pdf_image_data image;
    unsigned depth = 0, colour_type = 0, interlace = 0;
    bool have_header = false, have_end = false, transparency = false;
    std::string data;
    while (at < size) {
        // Each chunk has 12 bytes around its body: length and type before it, the CRC after it.
        if (at + 12 > size) return fail("truncated PNG picture");
        const uint32_t length = be32(p + at);
        // Compared as size - at - 12 so a length near 2^32 cannot overflow the sum.
        if (length > size - at - 12) return fail("truncated PNG picture");
        const unsigned char* type = p + at + 4;
        const unsigned char* body = p + at + 8;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // The CRC covers the type and the body and is stored right after the body.
        if (libdeflate_crc32(libdeflate_crc32(0, type, 4), body, length) != be32(body + length))
            return fail("damaged PNG picture: bad checksum in chunk " + name);
        if (!have_header && name != "IHDR") return fail("damaged PNG picture: it does not start with its header");
        if (name == "IHDR") {
            if (length != 13 || have_header) return fail("damaged PNG picture: bad header");
            image.width = static_cast<int>(be32(body));
            image.height = static_cast<int>(be32(body + 4));
            depth = body[8];
            colour_type = body[9];
            interlace = body[12];
            // Width and height must be non-zero and fit an int.
            if (be32(body) == 0 || be32(body + 4) == 0 || be32(body) > 0x7FFFFFFF || be32(body + 4) > 0x7FFFFFFF)
                return fail("damaged PNG picture: bad size");
            have_header = true;
        } else if (name == "PLTE") {
            // The palette must be whole RGB triples, from 1 to 256 entries.
            if (length % 3 != 0 || length == 0 || length > 768) return fail("damaged PNG picture: bad palette");
            image.palette.assign(reinterpret_cast<const char*>(body), length);
        } else if (name == "tRNS") {
            // The chunk's content is not read; its presence alone rules out passing the data
            // through.
            transparency = true;
        } else if (name == "IDAT") {
            // All IDAT bodies joined form the single zlib stream that is kept as it is.
            data.append(reinterpret_cast<const char*>(body), length);
        } else if (name == "IEND") {
            // Anything after IEND is ignored.
            have_end = true;
            break;
        }
        at += 12 + size_t{length};
    }
    if (!have_header) return fail("truncated PNG picture");
    if (!have_end) return fail("truncated PNG picture");
    if (data.empty()) return fail("damaged PNG picture: no image data");

    // Pass-through only when the stored rows already fit the PDF image as they are: not
    // interlaced, no tRNS, gray at 1 to 8 bits, 8-bit RGB, or a palette at 1 to 8 bits. An 8-bit
    // RGBA or any 16-bit picture, for example, is decoded.
    const bool passes =
        interlace == 0 && !transparency &&
        ((colour_type == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
         (colour_type == 2 && depth == 8) ||
         (colour_type == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8) && !image.palette.empty()));
    // `bytes` still holds the whole file, since the IDAT data was copied out of it.
    if (!passes) return decode_png(bytes);

    image.bits = static_cast<int>(depth);
    image.components = colour_type == 2 ? 3 : 1;
    image.colours = colour_type == 0   ? image_colours::gray
                    : colour_type == 2 ? image_colours::rgb
                                       : image_colours::indexed;
    // A palette is kept only for indexed pictures, even when a gray or RGB file carries one.
    if (image.colours != image_colours::indexed) image.palette.clear();
    image.data = std::move(data);
    return image;
}

// ---- WebP: decoded with libwebp.

result<pdf_image_data> prepare_webp(const std::string& bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    // Reads only the header: size, alpha and animation, without decoding.
    VP8StatusCode status = WebPGetFeatures(p, bytes.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) return fail("truncated WebP picture");
    if (status != VP8_STATUS_OK) return fail("damaged WebP picture");
    if (features.has_animation) return fail("unsupported WebP picture: it is animated");
    if (uint64_t(features.width) * uint64_t(features.height) > max_pixels) return fail("the picture is too large");
    int width = 0, height = 0;
    // Decoding to RGBA only when alpha exists lets from_pixels skip the mask pass for opaque
    // pictures.
    uint8_t* pixels = features.has_alpha ? WebPDecodeRGBA(p, bytes.size(), &width, &height)
                                         : WebPDecodeRGB(p, bytes.size(), &width, &height);
    if (!pixels) return fail("damaged WebP picture");
    auto image = from_pixels(pixels, width, height, features.has_alpha ? 4 : 3, features.has_alpha);
    // from_pixels has already compressed the pixels, so the decoder's buffer is freed whether it
    // succeeded or not.
    WebPFree(pixels);
    return image;
}

}  // namespace

result<std::string> decode_data_url(std::string_view url) {
    if (!url.starts_with("data:")) return fail("not a data URL");
    size_t comma = url.find(',');
    if (comma == std::string_view::npos) return fail("the data URL has no data");
    // `head` is the media type and parameters between "data:" and the first comma; everything
    // after that comma is the data.
    std::string_view head = url.substr(5, comma - 5);
    std::string_view body = url.substr(comma + 1);
    std::string bytes;
    // Base64 only when the head ends in ";base64", in any case; otherwise the data is
    // percent-encoded text.
    bool base64 = head.size() >= 7 && strncasecmp(head.data() + head.size() - 7, ";base64", 7) == 0;
    if (!base64) {
        bytes.reserve(body.size());
        for (size_t i = 0; i < body.size(); ++i) {
            // A '%' not followed by two hex digits is kept as a literal character.
            if (body[i] == '%' && i + 2 < body.size() && hex_value(body[i + 1]) >= 0 && hex_value(body[i + 2]) >= 0) {
                bytes += static_cast<char>(hex_value(body[i + 1]) * 16 + hex_value(body[i + 2]));
                i += 2;
            } else {
                bytes += body[i];
            }
        }
        return bytes;
    }
    // Four characters at a time through a table; white space and padding are rare enough to take slowly.
    static const auto table = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int c = 0; c < 256; ++c)
            t[static_cast<size_t>(c)] = static_cast<signed char>(base64_value(static_cast<unsigned char>(c)));
        return t;
    }();
    // At most three bytes per four characters plus a partial group; the buffer is cut to the bytes
    // written at the end.
    bytes.resize(body.size() / 4 * 3 + 3);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    size_t written = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(body.data());
    const size_t size = body.size();
    size_t i = 0;
    while (i + 4 <= size) {
        const int a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        // Any character outside the alphabet, '=' and white space included, ends the fast loop;
        // the slow loop below carries on from that group.
        if ((a | b | c | d) < 0) break;
        const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
        out[written] = static_cast<unsigned char>(v >> 16);
        out[written + 1] = static_cast<unsigned char>(v >> 8);
        out[written + 2] = static_cast<unsigned char>(v);
        written += 3;
        i += 4;
    }
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (; i < size; ++i) {
        const unsigned char c = in[i];
        // Padding is counted, and a data character after it fails the decode.
        if (c == '=') {
            ++padding;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        const int v = table[c];
        if (v < 0 || padding > 0) return fail("the data URL's Base64 text is damaged");
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries only 6 bits, too few for a byte.
    if (count == 1 || padding > 2) return fail("the data URL's Base64 text is damaged");
    // Example: "QQ==" leaves two 16s, bits = 16 << 6 | 16 = 1040, and 1040 >> 4 = 65 is the one
    // byte; three leftovers carry 18 bits, giving two bytes.
    if (count == 2) out[written++] = static_cast<unsigned char>(bits >> 4);
    if (count == 3) {
        out[written++] = static_cast<unsigned char>(bits >> 10);
        out[written++] = static_cast<unsigned char>(bits >> 2);
    }
    bytes.resize(written);
    return bytes;
}

result<pdf_image_data> prepare_image(std::string bytes) {
    // Checks the length first, so a short buffer never matches.
    auto starts = [&](std::string_view prefix, size_t at = 0) {
        return bytes.size() >= at + prefix.size() && std::string_view(bytes).substr(at, prefix.size()) == prefix;
    };
    if (starts("\xFF\xD8\xFF")) return prepare_jpeg(std::move(bytes));
    if (starts("\x89PNG\r\n\x1A\n")) return prepare_png(std::move(bytes));
    // A WebP file has "RIFF" at its start and "WEBP" at offset 8; the four bytes between are not
    // checked.
    if (starts("RIFF") && starts("WEBP", 8)) return prepare_webp(bytes);
    return fail("not a JPEG, PNG or WebP picture");
}

}  // namespace rq::core
