/*
 * Checks serve_resource, which finds a path in a table of brotli-compressed embedded entries,
 * decompresses it and serves /index.html for any path without an entry. A fixture table built from
 * text compressed at test time lets the lookup, query and fragment stripping, case-sensitive
 * matching and damage checks be traced; the last test runs the same checks over the table built
 * into the program.
 */
#include "resources.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Compresses at quality 5 into a buffer sized for the worst case, then shrinks it to the length
// the encoder reports back through size.
std::string brotli(const std::string& text) {
    size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const uint8_t*>(text.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// blobs owns the compressed bytes and entries points into them; entries[i] always pairs with
// blobs[i].
struct fixture_table {
    std::vector<std::string> blobs;
    std::vector<rq::embedded_resource> entries;

    void add(std::string_view path, std::string_view mime, const std::string& text) {
        blobs.push_back(brotli(text));
        entries.push_back({path, mime, nullptr, blobs.back().size(), text.size()});
    }
    std::span<const rq::embedded_resource> table() {
        // Pointers are refreshed on every call because growing blobs can move a short string's
        // bytes, which live inside the string object itself.
        for (size_t i = 0; i < entries.size(); ++i) entries[i].data = blobs[i].data();
        return entries;
    }
};

TEST(Resources, ServesEntriesAndFallsBackToTheStartPage) {
    fixture_table t;
    t.blobs.reserve(8);
    t.add("/index.html", "text/html", "<!doctype html><p>start</p>");
    t.add("/assets/app.js", "text/javascript", std::string(100000, 'x') + "end");

    // Query and fragment are ignored, matching is case-sensitive, and any other path, the root
    // included, gets the start page.
    struct {
        const char* request;
        const char* served;
    } cases[] = {
        {"/assets/app.js", "/assets/app.js"}, {"/assets/app.js?v=2#x", "/assets/app.js"},
        {"/index.html", "/index.html"},       {"/", "/index.html"},
        {"/characters/42", "/index.html"},    {"/assets/APP.JS", "/index.html"},
    };
    for (const auto& c : cases) {
        auto served = rq::serve_resource(t.table(), c.request);
        ASSERT_TRUE(served) << c.request;
        EXPECT_EQ(served.value().path, c.served) << c.request;
    }
    auto script = rq::serve_resource(t.table(), "/assets/app.js");
    EXPECT_EQ(script.value().mime, "text/javascript");
    EXPECT_EQ(script.value().bytes, std::string(100000, 'x') + "end");
}

TEST(Resources, DamagedOrMissingEntriesAreErrorsNotCrashes) {
    fixture_table t;
    t.blobs.reserve(8);
    t.add("/index.html", "text/html", std::string(5000, 'a') + "hello");
    t.entries[0].size /= 2;  // a truncated stream
    // The cut stream yields an error naming the path instead of partial bytes.
    auto damaged = rq::serve_resource(t.table(), "/index.html");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), "embedded resource '/index.html' is damaged");

    fixture_table no_start;
    no_start.blobs.reserve(8);
    no_start.add("/app.js", "text/javascript", "x");
    // An unknown path with no /index.html entry to fall back on is an error, not an empty answer.
    EXPECT_EQ(rq::serve_resource(no_start.table(), "/other").error(), "the interface resources hold no start page");
}

TEST(Resources, BuiltTableHoldsTheInterface) {
    auto table = rq::embedded_resources();
    ASSERT_FALSE(table.empty());
    bool has_script = false;
    for (const auto& entry : table) {
        auto served = rq::serve_resource(table, entry.path);
        ASSERT_TRUE(served) << entry.path;
        EXPECT_EQ(served.value().path, entry.path);
        // rfind from position 0 tests for a prefix, so a mime carrying parameters after the type
        // still counts.
        has_script |= entry.mime.rfind("text/javascript", 0) == 0;
    }
    auto start = rq::serve_resource(table, "/no/such/page");
    ASSERT_TRUE(start);
    EXPECT_EQ(start.value().path, "/index.html");
    EXPECT_NE(start.value().bytes.find("<script type=\"module\""), std::string::npos);
    EXPECT_TRUE(has_script);
}

}  // namespace
