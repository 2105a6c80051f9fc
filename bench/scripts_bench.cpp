// PDF export of the 120-page screenplay in English beside the same screenplay with a third of its
// action and dialogue lines in Hindi and Arabic (shaped, reordered, broken by width, with the Noto
// fonts embedded as subsets). Google Benchmark times each; then one interleaved run prints the two
// side by side with their ratio, and each export's peak memory measured in a child process of its own.
// Figures only, never pass/fail.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf_export.hpp"
#include "screenplay_generator.hpp"

namespace {

using rq::core::script_document;

// Sentences of about the English ones' length.
const char* const hindi[] = {
    "दरवाज़ा धीरे से खुलता है और कमरे में रोशनी फैल जाती है।",
    "वह खिड़की के पास खड़ी होकर बारिश को देखती रहती है।",
    "क्षत्रिय कृष्ण ने कहा कि हम कल सुबह फिर मिलेंगे।",
    "सड़क पर एक गाड़ी रुकती है और कोई बाहर नहीं निकलता।",
};
const char* const arabic[] = {
    "يفتح الباب ببطء ويسقط الضوء على الأرض في الساعة 10.",
    "تنتظر عند النافذة وتراقب المطر في الشارع الهادئ.",
    "قال إنه سيعود غدا مع ٣ رجال من القرية.",
    "تتوقف سيارة في الشارع ولا ينزل منها أحد.",
};

script_document english() { return rq::bench::screenplay(); }

// Every third action or dialogue block, in turn Hindi and Arabic.
script_document mixed() {
    script_document document = rq::bench::screenplay();
    size_t count = 0, turn = 0;
    for (auto& block : document.blocks) {
        if (block.type != "action" && block.type != "dialogue") continue;
        if (count++ % 3 != 0) continue;
        // Sentences enough for the block's length.
        const size_t length = block.text.size();
        std::string text;
        const auto& sentences = turn % 2 ? arabic : hindi;
        for (size_t i = turn; text.size() < length; ++i) text += (text.empty() ? "" : " ") + std::string(sentences[i % 4]);
        block.text = text;
        block.styles.clear();
        ++turn;
    }
    return document;
}

rq::core::export_request request_of(const script_document& document) {
    rq::core::export_request request;
    request.pages = {rq::core::page_layout::standard, {}};
    request.script = document;
    return request;
}

class counting_sink final : public rq::core::byte_sink {
public:
    void write(std::string_view bytes) override { size += bytes.size(); }
    size_t size = 0;
};

struct exported {
    int pages;
    size_t bytes;
    size_t warnings;
};

exported export_once(const script_document& document) {
    counting_sink sink;
    auto report = rq::core::export_pdf(request_of(document), sink);
    if (!report) {
        std::fprintf(stderr, "the export failed: %s\n", report.error().c_str());
        std::exit(1);
    }
    return {report.value().pages, sink.size, report.value().warnings.size()};
}

void BM_ExportEnglish(benchmark::State& state) {
    const script_document document = english();
    exported out{};
    for (auto _ : state) out = export_once(document);
    state.counters["pages"] = out.pages;
}

void BM_ExportHindiArabicThird(benchmark::State& state) {
    const script_document document = mixed();
    exported out{};
    for (auto _ : state) out = export_once(document);
    state.counters["pages"] = out.pages;
}

BENCHMARK(BM_ExportEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHindiArabicThird)->Unit(benchmark::kMillisecond);

// One export in a child process: its peak resident memory in MiB (the child starts small: the
// document is made there).
double peak_mib(bool with_scripts) {
    const pid_t child = ::fork();
    if (child == 0) {
        export_once(with_scripts ? mixed() : english());
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Side by side: the two exports in turn, so that the machine's load falls on both alike.
    const script_document documents[] = {english(), mixed()};
    std::vector<double> seconds[2];
    exported out[2]{};
    for (int round = 0; round < 7; ++round)
        for (int k = 0; k < 2; ++k) {
            const auto start = std::chrono::steady_clock::now();
            out[k] = export_once(documents[k]);
            seconds[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    std::vector<double> peaks[2];
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 2; ++k) peaks[k].push_back(peak_mib(k == 1));
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("\nStandard PDF export, median of 7 interleaved runs (load average %.2f):\n", load[0]);
    std::printf("  %-28s %6s %10s %10s %10s\n", "", "pages", "PDF KiB", "time ms", "peak MiB");
    const char* names[] = {"English", "a third Hindi and Arabic"};
    for (int k = 0; k < 2; ++k)
        std::printf("  %-28s %6d %10.0f %10.1f %10.1f\n", names[k], out[k].pages, out[k].bytes / 1024.0,
                    median(seconds[k]) * 1000, median(peaks[k]));
    std::printf("  ratio: %.2fx the time, %.2fx the peak memory\n", median(seconds[1]) / median(seconds[0]),
                median(peaks[1]) / median(peaks[0]));
    return 0;
}
