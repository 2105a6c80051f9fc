// The Standard page layout of a 120-page screenplay (3,000 blocks, 25,000 words, in the rhythm of
// bench/scriptGenerator.ts): the whole layout, the same after a one-character edit near the top, the
// reading of the stored JSON that comes before it when a project is exported, and the PDF. Figures only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "breakdown/scene_model.hpp"
#include "export_payload.hpp"
#include "layout/standard_pages.hpp"
#include "layout/standard_view.hpp"
#include "pdf_export.hpp"
#include "screenplay_generator.hpp"
#include "script_document.hpp"

namespace {

using rq::core::script_document;

using rq::bench::screenplay;

std::string json_of(const script_document& document) {
    std::string json = R"({"type":"doc","content":[)";
    for (size_t i = 0; i < document.blocks.size(); ++i) {
        const auto& block = document.blocks[i];
        json += (i ? "," : "") + std::string(R"({"type":")") + block.type + R"(","content":[{"type":"text","text":")" +
                block.text + R"("}]})";
    }
    return json + "]}";
}

void BM_StandardLayout(benchmark::State& state) {
    const script_document document = screenplay();
    size_t pages = 0;
    for (auto _ : state) pages = rq::core::lay_out_standard(document, {}).pages.size();
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["blocks"] = static_cast<double>(document.blocks.size());
}

// The page view's case: a key typed in the second block, then the pages again (the whole layout for now).
void BM_StandardLayoutAfterAnEdit(benchmark::State& state) {
    script_document document = screenplay();
    size_t pages = 0;
    for (auto _ : state) {
        auto& text = document.blocks[1].text;
        if (text.size() > 200) text.erase(10, 1);
        else text.insert(10, "x");
        pages = rq::core::lay_out_standard(document, {}).pages.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
}

void BM_ReadStoredJsonAndLayOut(benchmark::State& state) {
    const std::string json = json_of(screenplay());
    for (auto _ : state) {
        auto document = rq::core::parse_script_document(json);
        benchmark::DoNotOptimize(rq::core::lay_out_standard(document.value(), {}));
    }
    state.counters["json_bytes"] = static_cast<double>(json.size());
}

// What layout_view does for the page view: read the request, lay out, write the answer.
void BM_StandardViewAnswer(benchmark::State& state) {
    const std::string json = json_of(screenplay());
    size_t bytes = 0;
    for (auto _ : state) {
        auto document = rq::core::parse_script_document(json);
        bytes = rq::core::standard_view_json(rq::core::lay_out_standard(document.value(), {})).size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The Standard PDF of the same script into memory: layout, drawing, Courier Prime subset, writing.
void BM_StandardPdfExport(benchmark::State& state) {
    const script_document document = screenplay();
    size_t bytes = 0;
    for (auto _ : state) {
        rq::core::export_request request;
        request.script = document;
        request.pages.layout = rq::core::page_layout::standard;
        rq::core::string_sink sink;
        auto report = rq::core::export_pdf(std::move(request), sink);
        if (!report) state.SkipWithError(report.error().c_str());
        bytes = sink.bytes().size();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}

// The breakdown's request: the screenplay in a layout, a record for every speaking name and ten props, a prop
// mentioned at the start of every action block.
rq::core::export_request breakdown_request(rq::core::page_layout layout) {
    rq::core::export_request request;
    request.script = screenplay();
    request.pages.layout = layout;
    for (const char* name : {"John", "Maria", "Detective Hale", "Old Man", "Sarah", "Victor"})
        request.characters.push_back({name, std::nullopt, "", std::string("c-") + name});
    for (int p = 0; p < 10; ++p) request.props.push_back({"Prop " + std::to_string(p), std::nullopt, "", "p" + std::to_string(p)});
    int n = 0;
    for (auto& block : request.script.blocks)
        if (block.type == "action") block.mentions.push_back({"p" + std::to_string(n++ % 10), 0});
    return request;
}

// The scene model from scratch: the layout in use, headings, cues, words and mentions.
void BM_SceneModel(benchmark::State& state) {
    const auto layout = state.range(0) ? rq::core::page_layout::standard : rq::core::page_layout::classic;
    const auto request = breakdown_request(layout);
    size_t scenes = 0;
    for (auto _ : state) scenes = rq::core::build_scene_model(request).scenes.size();
    state.counters["scenes"] = static_cast<double>(scenes);
    state.SetLabel(state.range(0) ? "standard" : "classic");
}

// After a key typed in the second block: the model again from scratch.
void BM_SceneModelAfterAnEdit(benchmark::State& state) {
    auto request = breakdown_request(rq::core::page_layout::standard);
    for (auto _ : state) {
        auto& text = request.script.blocks[1].text;
        if (text.size() > 200) text.erase(10, 1);
        else text.insert(10, "x");
        benchmark::DoNotOptimize(rq::core::build_scene_model(request));
    }
}

// What the scene_model command does: read the payload, build the model, write the answer.
void BM_SceneModelAnswer(benchmark::State& state) {
    const std::string payload = R"({"pageLayout":"standard","characters":[{"id":"c1","name":"John"}],"document":)" +
                                json_of(screenplay()) + "}";
    size_t bytes = 0;
    for (auto _ : state) {
        auto request = rq::core::parse_export_payload(payload);
        bytes = rq::core::scene_model_json(rq::core::build_scene_model(request.value())).size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_SceneModel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneModelAfterAnEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneModelAnswer)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StandardLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardLayoutAfterAnEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoredJsonAndLayOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardViewAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardPdfExport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
