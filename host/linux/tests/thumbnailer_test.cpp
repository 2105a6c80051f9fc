// reelquill-thumbnailer run as a file manager runs it: the picture's size and whether it shows the
// poster or a page with text, for the kinds of project it meets.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "project_archive.hpp"
#include "reelquill_version.hpp"
#include "temp_folder.hpp"

namespace {

// The thumbnailer's exit code and everything it printed, standard output and standard error
// together.
struct outcome {
    int status;
    std::string output;
};

// Runs the thumbnailer through the shell with the arguments pasted in as given, and sends standard
// error into the same pipe so that output holds both streams.
outcome run(const std::string& arguments) {
    std::string out;
    FILE* pipe = ::popen((std::string(REELQUILL_THUMBNAILER) + " " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code: it becomes the exit code, or -1 when the
    // process was ended by a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// All zero and false when the output file cannot be loaded, so the size checks fail instead of
// reading pixels.
struct picture {
    int width = 0, height = 0;
    int ink = 0;        // pixels inside the sheet's border that are not white: the page's text
    bool red = false;   // the test poster's colour at its centre
};

picture look_at(const std::string& path) {
    picture seen;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!image) return seen;
    seen.width = gdk_pixbuf_get_width(image);
    seen.height = gdk_pixbuf_get_height(image);
    const int channels = gdk_pixbuf_get_n_channels(image), stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_get_pixels(image);
    // A 2-pixel margin on each side is skipped so the sheet's border is not counted. A pixel is
    // ink when red + green + blue is below 720: (250,250,250) is white, (200,200,200) is ink.
    for (int y = 2; y < seen.height - 2; ++y)
        for (int x = 2; x < seen.width - 2; ++x) {
            // Rows are addressed through the rowstride, which may be larger than width × channels.
            const guchar* p = pixels + y * stride + x * channels;
            if (p[0] + p[1] + p[2] < 3 * 240) ++seen.ink;
        }
    const guchar* centre = pixels + seen.height / 2 * stride + seen.width / 2 * channels;
    // The poster's pure red (255,0,0) passes this test, while a white page or black text fails it.
    seen.red = centre[0] > 200 && centre[1] < 60 && centre[2] < 60;
    g_object_unref(image);
    return seen;
}

// A 40 x 20 red PNG as a data URL.
std::string red_poster() {
    // No alpha channel, 8 bits per sample, 40 wide and 20 high.
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 20);
    // gdk_pixbuf_fill takes 0xRRGGBBAA, so this is opaque pure red.
    gdk_pixbuf_fill(image, 0xff0000ff);
    gchar* bytes = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(image, &bytes, &size, "png", nullptr, nullptr);
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes), size);
    std::string url = std::string("data:image/png;base64,") + base64;
    g_free(base64);
    g_free(bytes);
    g_object_unref(image);
    return url;
}

// metadata is pasted after the title inside "metadata", so a fragment must begin with a comma;
// with_script false stores null as scriptContent, which the table expects to give a page without
// text.
std::string project(const std::string& metadata, bool with_script = true) {
    const std::string script =
        R"({"type":"doc","content":[{"type":"sceneHeading","content":[{"type":"text","text":"INT. ROOM - DAY"}]},)"
        R"({"type":"action","content":[{"type":"text","text":"A long line of action that fills the page's width."}]}]})";
    return R"({"version":2,"metadata":{"title":"T")" + metadata + R"(},"scriptContent":)" +
           (with_script ? script : "null") + "}";
}

TEST(Thumbnailer, ShowsThePosterOrTheFirstPage) {
    // size is the --size argument. A letter page (8.5 × 11) at 128 high is 128 × 8.5 / 11 ≈ 98.9 →
    // 99 wide, and A4 (210 × 297) is ≈ 90.5 → 91. The 40 × 20 poster fits 20 as 20 × 10, but at
    // 256 it stays 40 × 20. replace(5, 9, …) swaps the 9 characters "image/png" after "data:".
    struct example {
        const char* name;
        std::string json;
        const char* size;
        int width, height;
        bool text, poster;
    } examples[] = {
        {"letter page", project(""), "128", 99, 128, true, false},
        {"A4 page", project(R"(,"pageLayout":"standard","paperSize":"a4")"), "128", 91, 128, true, false},
        {"empty script", project("", false), "128", 99, 128, false, false},
        {"poster, scaled to fit", project(R"(,"poster":")" + red_poster() + "\""), "20", 20, 10, false, true},
        {"poster never enlarged", project(R"(,"poster":")" + red_poster() + "\""), "256", 40, 20, false, true},
        {"poster that is no picture", project(R"(,"poster":"data:image/png;base64,AAAA")"), "128", 99, 128, true, false},
        // Only the kinds the interface stores reach a decoder.
        {"poster of another kind", project(R"(,"poster":")" + red_poster().replace(5, 9, "image/tiff") + "\""), "128", 99,
         128, true, false},
    };
    // One folder for every example: in.reelquill and out.png are overwritten on each pass.
    temp_folder dir;
    for (const auto& e : examples) {
        SCOPED_TRACE(e.name);
        // A fixed time of 0 for the archive.
        auto archive = rq::core::write_project_archive(e.json, 0);
        ASSERT_TRUE(archive);
        temp_folder::put(dir.file("in.reelquill"), archive.value());
        const auto result = run(std::string("--size ") + e.size + " " + dir.file("in.reelquill") + " " + dir.file("out.png"));
        ASSERT_EQ(result.status, 0) << result.output;
        const picture seen = look_at(dir.file("out.png"));
        EXPECT_EQ(seen.width, e.width);
        EXPECT_EQ(seen.height, e.height);
        EXPECT_EQ(seen.red, e.poster);
        // Ink is checked only for pages, because the solid red poster would count as ink
        // everywhere.
        if (!e.poster) EXPECT_EQ(seen.ink > 0, e.text);
    }
}

TEST(Thumbnailer, RefusesWhatIsNoProjectAndWrongCommandLines) {
    temp_folder dir;
    // Starts with the zip local-header signature, so the file is taken for an archive, then breaks
    // off; the explicit length keeps the four bytes exact.
    temp_folder::put(dir.file("damaged.reelquill"), std::string("PK\x03\x04", 4) + "broken");
    auto damaged = run(dir.file("damaged.reelquill") + " " + dir.file("out.png"));
    EXPECT_EQ(damaged.status, 1);
    // rfind(prefix, 0) == 0 checks that the output begins with the prefix; the reason after ": "
    // is not fixed.
    EXPECT_EQ(damaged.output.rfind("reelquill-thumbnailer: cannot read '" + dir.file("damaged.reelquill") + "': ", 0), 0u)
        << damaged.output;

    // No arguments, a single path, a zero size, a size that is no number and an unknown option
    // must each exit with 2.
    for (const char* arguments : {"", "only-one.reelquill", "--size 0 a b", "--size x a b", "--bogus a b"})
        EXPECT_EQ(run(arguments).status, 2) << arguments;
    EXPECT_EQ(run("--version").output, "reelquill-thumbnailer " REELQUILL_VERSION "\n");
}

}  // namespace
