#include "pdf_export.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>

#include "layout/standard_pdf.hpp"
#include "pdf_canvas.hpp"
#include "pdf_image.hpp"
#include "pdf_layout.hpp"

namespace rq::core {
namespace {

// Gives the whole memory pages inside `text` back to the system; they read as zeros afterwards.
void release_pages(std::string_view text) {
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(text.data());
    const uintptr_t begin = (start + page - 1) & ~(page - 1), end = (start + text.size()) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace

result<pdf_export_report> export_pdf(export_request request, byte_sink& sink) {
    pdf_export_report report;
    auto canvas = make_podofo_canvas({pdf_title(request), "ReelQuill"});

    // Each picture is decoded once, when the layout reaches it; the same data URL drawn twice shares it.
    std::map<std::pair<const char*, size_t>, int> handles;
    // A data URL is read once: when the request alone holds the text it points into (the payload or the
    // project's record), its pages go as soon as its picture is in the canvas, so the export needs about
    // the payload's memory rather than the payload's and every picture's together.
    const bool owns_text = request.storage && request.storage.use_count() == 1;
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
        if (owns_text) release_pages(url);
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
