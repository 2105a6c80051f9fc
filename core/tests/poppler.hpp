/*
 * Reads a PDF back through the poppler-utils programs so tests can check what a viewer would show:
 * document info, each word with its box, the font table and one page's pixels. Every reader goes
 * through run, which captures a command's standard output, and parses that text; render instead
 * reads the PPM file that pdftoppm writes. Paths are single-quoted for the shell.
 */
#pragma once
// Reading PDFs back with poppler-utils, for tests that check what a viewer sees.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace poppler {

// The standard output of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    // If the pipe cannot be opened the result is empty; pclose's exit status is discarded, so a
    // failing program also shows up as empty or partial output.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

inline std::string quote(const std::string& path) {
    return "'" + path + "'";
}

// The value after "Key:" in pdfinfo's output.
inline std::string info(const std::string& pdf, const std::string& key) {
    std::istringstream lines(run("pdfinfo " + quote(pdf)));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + ":", 0) == 0) {
            auto value = line.substr(key.size() + 1);
            return value.substr(value.find_first_not_of(' '));
        }
    return {};
}

struct word {
    int page;
    double x_min, y_min, x_max, y_max;  // points, from the top-left corner
    std::string text;
};

inline double attribute(const std::string& line, const std::string& name) {
    auto at = line.find(name + "=\"");
    // Returns -1 when the attribute is absent; stod stops at the closing quote, so xMin="72.5"
    // gives 72.5.
    return at == std::string::npos ? -1 : std::stod(line.substr(at + name.size() + 2));
}

inline std::string unescape(std::string text) {
    // Each entity is searched for again from the start after every replacement, until none is
    // left.
    for (auto [from, to] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::string(from).size(), to);
    return text;
}

// Every word with its box, pages counted from 1.
inline std::vector<word> words(const std::string& pdf) {
    std::vector<word> out;
    std::istringstream lines(run("pdftotext -bbox " + quote(pdf) + " -"));
    int page = 0;
    for (std::string line; std::getline(lines, line);) {
        // The counter starts at 0 and rises on each page element, so words on the first page get
        // 1.
        if (line.find("<page ") != std::string::npos) ++page;
        auto open = line.find("<word ");
        if (open == std::string::npos) continue;
        auto start = line.find('>', open) + 1;
        auto end = line.find("</word>", start);
        out.push_back({page, attribute(line, "xMin"), attribute(line, "yMin"), attribute(line, "xMax"),
                       attribute(line, "yMax"), unescape(line.substr(start, end - start))});
    }
    return out;
}

struct font {
    std::string name, type, encoding;
    bool embedded, subset, unicode;
};

inline std::vector<font> fonts(const std::string& pdf) {
    std::vector<font> out;
    std::istringstream lines(run("pdffonts " + quote(pdf)));
    std::string line;
    // Skips the column-title line and the dashed rule under it.
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        if (f.size() < 7) continue;
        const size_t n = f.size();
        std::string type;
        // The type column can hold spaces, so the row is read from both ends: the name first, the
        // last six fields fixed, and everything between joined as the type. "F1 Type 1 WinAnsi no
        // no no 5 0" has nine fields and type "Type 1".
        for (size_t i = 1; i + 6 < n; ++i) type += (type.empty() ? "" : " ") + f[i];
        out.push_back({f[0], type, f[n - 6], f[n - 5] == "yes", f[n - 4] == "yes", f[n - 3] == "yes"});
    }
    return out;
}

struct pixels {
    int width = 0, height = 0;
    std::string rgb;
    struct colour {
        int r, g, b;
    };
    colour at(double x_in, double y_in, int dpi) const {
        // Inches become pixels by truncation at the render's dpi, with three bytes per pixel row
        // by row: 1.5 in at 100 dpi is column 150, at byte (y * width + 150) * 3.
        int x = static_cast<int>(x_in * dpi), y = static_cast<int>(y_in * dpi);
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

// One page rendered at `dpi`.
inline pixels render(const std::string& pdf, int page, int dpi, const std::string& prefix) {
    run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
        " -singlefile " + quote(pdf) + " " + quote(prefix));
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    pixels p;
    std::string magic;
    int max = 0;
    in >> magic >> p.width >> p.height >> max;
    // Skips the single whitespace byte after the maximum value, where the binary samples begin.
    in.get();
    p.rgb.assign(std::istreambuf_iterator<char>(in), {});
    // A header other than P6, or fewer bytes than width × height × 3, yields an empty image of
    // width 0.
    if (magic != "P6" || p.rgb.size() < static_cast<size_t>(p.width) * p.height * 3) p = {};
    return p;
}

}  // namespace poppler
