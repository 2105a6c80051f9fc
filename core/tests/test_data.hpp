/*
 * Reads a named fixture whole, byte for byte, from the folder REELQUILL_TEST_DATA names.
 */
#pragma once
// Fixture files of core/tests/data.

#include <fstream>
#include <iterator>
#include <string>

inline std::string test_data(const std::string& name) {
    std::ifstream in(std::string(REELQUILL_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
