#pragma once
// Pictures for the PDF: a data URL's bytes, recognised from their content, made ready to be placed
// as an image object. JPEG data and most PNG data go through unchanged; other pictures are decoded
// and compressed again.

#include <string>
#include <string_view>

#include "result.hpp"

namespace rq::core {

enum class image_colours { gray, rgb, cmyk, indexed };

struct pdf_image_data {
    int width = 0;
    int height = 0;
    int bits = 8;  // per component
    image_colours colours = image_colours::rgb;
    int components = 3;     // samples per pixel in `data` (1 for indexed)
    std::string palette;    // indexed: RGB triples
    bool dct = false;       // JPEG data (DCTDecode); otherwise zlib data (FlateDecode)
    bool inverted = false;  // an Adobe CMYK JPEG, stored inverted
    std::string data;
    std::string alpha;  // zlib data of an 8-bit soft mask, empty when opaque
    // Both zlib streams carry PNG row filters (Predictor 15, `components` x `bits`, `width` columns).
};

// The bytes of a data URL (Base64 or percent-encoded).
result<std::string> decode_data_url(std::string_view url);

// Fails with the reason a picture cannot be drawn.
result<pdf_image_data> prepare_image(std::string bytes);

}  // namespace rq::core
