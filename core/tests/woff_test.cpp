/*
 * Checks sfnt_from_woff on the compiled-in Courier Prime data. Both parts must unwrap into a
 * TrueType font that is larger than the WOFF, a multiple of four bytes long and has a glyf table.
 * Empty, foreign, cut short or inconsistent input must be refused with one of two messages.
 */
#include "woff.hpp"

#include <gtest/gtest.h>

#include "layout/courier_prime.hpp"

namespace {

using rq::core::courier_prime_part;
using rq::core::sfnt_from_woff;

TEST(Woff, UnwrapsTheCompiledInCourierPrime) {
    for (auto part : {courier_prime_part::latin, courier_prime_part::latin_ext}) {
        const std::string_view woff = rq::core::courier_prime_woff(part);
        auto sfnt = sfnt_from_woff(woff);
        ASSERT_TRUE(sfnt) << sfnt.error();
        const std::string& font = sfnt.value();
        EXPECT_EQ(font.substr(0, 4), std::string("\0\1\0\0", 4));  // TrueType outlines
        EXPECT_GT(font.size(), woff.size());
        EXPECT_NE(font.find("glyf"), std::string::npos);
        EXPECT_EQ(font.size() % 4, 0u);
    }
}

TEST(Woff, DamagedFilesAreRefused) {
    const std::string woff(rq::core::courier_prime_woff(courier_prime_part::latin));
    std::string bad_table = woff;
    // The WOFF header is 44 bytes, and byte 8 of the first table directory entry is the high byte
    // of its big-endian compressed length.
    bad_table[44 + 8] = '\x7f';  // the first table's packed length runs past the file
    struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"", "not a WOFF font"},
        {"OTTO" + std::string(60, '\0'), "not a WOFF font"},
        {woff.substr(0, 44), "damaged WOFF font"},
        {woff.substr(0, woff.size() / 2), "damaged WOFF font"},
        {bad_table, "damaged WOFF font"},
    };
    for (const auto& c : cases) {
        auto sfnt = sfnt_from_woff(c.bytes);
        ASSERT_FALSE(sfnt) << c.bytes.size();
        EXPECT_EQ(sfnt.error(), c.error) << c.bytes.size();
    }
}

}  // namespace
