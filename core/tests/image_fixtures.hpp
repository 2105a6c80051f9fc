#pragma once
// Small pictures of every kind the PDF export accepts, made here: 16 x 16 pixels in four 8 x 8
// quadrants, colour A top-left and bottom-right, colour B the other two, so that a swapped row or
// column order, a wrong bit packing or a lost transparency shows in a rendered page.

#include <png.h>
// After png.h, which brings the size_t and FILE that jpeglib.h needs.
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixtures {

constexpr int side = 16;

inline bool is_a(int x, int y) {
    return (x < side / 2) == (y < side / 2);
}

struct png_kind {
    const char* name;
    int colour_type;  // PNG_COLOR_TYPE_*
    int depth;
    bool interlaced;
    bool transparency;  // a tRNS chunk that hides colour B
    int b_alpha = 0;    // alpha of colour B for types with an alpha channel
};

// Colours: palette and colour kinds A red, B blue (a tRNS chunk hides B); gray kinds as below.
inline std::string make_png(const png_kind& kind) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot make the PNG fixture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, side, side, kind.depth, kind.colour_type,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int max = (1 << kind.depth) - 1;
    const bool gray = kind.colour_type == PNG_COLOR_TYPE_GRAY || kind.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    // Gray: A black and B white; with a tRNS chunk A white and B black (hidden); with an alpha
    // channel both black, B at `b_alpha`.
    const bool alpha_channel = kind.colour_type & PNG_COLOR_MASK_ALPHA;
    const int gray_a = kind.transparency ? max : 0, gray_b = kind.transparency || alpha_channel ? 0 : max;
    if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 2);
        if (kind.transparency) {
            png_byte alpha[2] = {255, 0};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (kind.transparency) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(gray_b);
        key.red = 0;
        key.green = 0;
        key.blue = static_cast<png_uint_16>(max);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (kind.interlaced) png_set_interlace_handling(png);

    const int channels = png_get_channels(png, info);
    const int bytes_per_sample = kind.depth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(side);
    for (int y = 0; y < side; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < side; ++x) {
            const bool a = is_a(x, y);
            if (kind.colour_type == PNG_COLOR_TYPE_PALETTE) {
                samples.push_back(a ? 0 : 1);
            } else if (gray) {
                samples.push_back(a ? gray_a : gray_b);
            } else {
                samples.push_back(a ? max : 0);
                samples.push_back(0);
                samples.push_back(a ? 0 : max);
            }
            if (alpha_channel) samples.push_back(a ? max : kind.b_alpha * max / 255);
        }
        auto& row = rows[static_cast<size_t>(y)];
        if (kind.depth < 8) {
            row.assign((side * channels * kind.depth + 7) / 8, 0);
            for (size_t i = 0; i < samples.size(); ++i) {
                size_t bit = i * static_cast<size_t>(kind.depth);
                row[bit / 8] |= static_cast<png_byte>(samples[i] << (8 - kind.depth - bit % 8));
            }
        } else {
            for (int s : samples) {
                if (bytes_per_sample == 2) row.push_back(static_cast<png_byte>(s >> 8));
                row.push_back(static_cast<png_byte>(s & 0xFF));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// components 1 (A black, B white), 3 (A red, B blue) or 4 (Adobe CMYK, stored inverted: A black, B white).
inline std::string make_jpeg(int components, bool progressive = false) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = side;
    jpeg.image_height = side;
    jpeg.input_components = components;
    jpeg.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 95, TRUE);
    if (progressive) jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(side * components));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &row[static_cast<size_t>(x * components)];
            const bool a = is_a(x, y);
            if (components == 1) {
                p[0] = a ? 0 : 255;
            } else if (components == 3) {
                p[0] = a ? 255 : 0, p[1] = 0, p[2] = a ? 0 : 255;
            } else {  // inverted CMYK: black is K1, white no ink at all
                p[0] = 255, p[1] = 255, p[2] = 255, p[3] = a ? 0 : 255;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&jpeg, &pointer, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

// Lossless WebP, A red and B blue (B at `b_alpha` when `alpha`).
inline std::string make_webp(bool alpha, int b_alpha = 0) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool a = is_a(x, y);
            pixels.insert(pixels.end(), {uint8_t(a ? 255 : 0), 0, uint8_t(a ? 0 : 255)});
            if (alpha) pixels.push_back(uint8_t(a ? 255 : b_alpha));
        }
    uint8_t* output = nullptr;
    size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), side, side, side * 4, &output)
                        : WebPEncodeLosslessRGB(pixels.data(), side, side, side * 3, &output);
    std::string out(reinterpret_cast<char*>(output), size);
    WebPFree(output);
    return out;
}

inline std::string base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += table[(v >> k) & 63];
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[(v >> 18) & 63], out += table[(v >> 12) & 63], out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63], out += table[(v >> 12) & 63], out += table[(v >> 6) & 63], out += '=';
    }
    return out;
}

inline std::string data_url(const std::string& bytes, const char* mime = "image/png") {
    return std::string("data:") + mime + ";base64," + base64(bytes);
}

}  // namespace fixtures
