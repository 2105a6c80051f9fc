#pragma once
// The thin interface between the export and a PDF library: pages, lines of text and pictures placed
// where the layout says, the finished file written to a sink.

#include <memory>
#include <string>
#include <vector>

#include "byte_sink.hpp"
#include "pdf_image.hpp"
#include "pdf_layout.hpp"
#include "result.hpp"

namespace rq::core {

struct pdf_document_info {
    std::string title;
    std::string creator = "ReelQuill";
};

class pdf_canvas {
public:
    virtual ~pdf_canvas() = default;

    // A picture to be drawn later; returns its handle.
    virtual result<int> add_image(pdf_image_data image) = 0;
    // Pages come in order, each of its own size in inches; drawing goes to the last one added.
    virtual result<unit> add_page(double width, double height) = 0;
    virtual result<unit> draw(const text_op& text) = 0;
    virtual result<unit> draw(const image_op& image) = 0;
    virtual result<unit> draw(const rule_op& rule) = 0;
    virtual result<unit> finish(byte_sink& sink) = 0;
    // What the reader should know about the text drawn so far: "No font for Tamil text: install
    // fonts-noto-core" for each script that no installed font has.
    virtual std::vector<std::string> warnings() const = 0;
};

// Portrait pages; the standard fonts (not embedded, WinAnsi) and, for other characters, subsets
// of the bundled Unicode fonts.
std::unique_ptr<pdf_canvas> make_podofo_canvas(const pdf_document_info& info);

}  // namespace rq::core
