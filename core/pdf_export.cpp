#include "pdf_export.hpp"

#include <map>

#include "layout/standard_pdf.hpp"
#include "pdf_canvas.hpp"
#include "pdf_image.hpp"
#include "pdf_layout.hpp"

namespace rq::core {

result<pdf_export_report> export_pdf(export_request request, byte_sink& sink) {
    pdf_export_report report;
    auto canvas = make_podofo_canvas({pdf_title(request), "ReelQuill"});

    // Each picture is decoded once, when the layout reaches it; the same data URL drawn twice shares it.
    std::map<std::pair<const char*, size_t>, int> handles;
    auto image_for = [&](std::string_view url) {
        auto key = std::make_pair(url.data(), url.size());
        if (auto known = handles.find(key); known != handles.end()) return known->second;
        int handle = -1;
        auto bytes = decode_data_url(url);
        auto image = bytes ? prepare_image(std::move(bytes).value()) : result<pdf_image_data>(fail(bytes.error()));
        auto placed = image ? canvas->add_image(std::move(image).value()) : result<int>(fail(image.error()));
        if (placed) {
            handle = placed.value();
        } else {
            report.warnings.push_back("Failed to add image: " + placed.error());
        }
        handles.emplace(key, handle);
        return handle;
    };
    pdf_layout layout = request.pages.layout == page_layout::standard ? lay_out_standard_pdf(request, image_for)
                                                                        : lay_out_pdf(request, image_for);
    request = {};

    for (const auto& page : layout.pages) {
        if (auto added = canvas->add_page(page.width, page.height); !added) return fail(added.error());
        for (const auto& op : page.ops) {
            auto drawn = std::visit([&](const auto& o) { return canvas->draw(o); }, op);
            if (!drawn) return fail(drawn.error());
        }
    }
    report.pages = static_cast<int>(layout.pages.size());
    for (auto& warning : canvas->warnings()) report.warnings.push_back(std::move(warning));
    layout = {};
    if (auto written = canvas->finish(sink); !written) return fail(written.error());
    return report;
}

}  // namespace rq::core
