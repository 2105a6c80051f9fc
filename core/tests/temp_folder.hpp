/*
 * Each test gets a private folder from mkdtemp, which fills in the X's of the pattern in place.
 * file, contents and put name, read and write files in it as raw bytes.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

struct temp_folder {
    std::filesystem::path path;

    temp_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "reelquill-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~temp_folder() {
        std::error_code ignored;
        // Owner permissions are restored first so remove_all can enter folders a test made
        // unreadable. Errors are ignored, so the destructor never throws.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
};
