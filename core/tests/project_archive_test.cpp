#include "project_archive.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Reads an archive back with Python's zipfile, an implementation independent of ours.
std::string inspect_with_python(const std::string& archive) {
    // One name per process and call: the test runner runs tests of this file in parallel processes.
    static int calls = 0;
    auto path = std::filesystem::temp_directory_path() /
                ("reelquill-archive-test-" + std::to_string(getpid()) + "-" + std::to_string(++calls) + ".zip");
    std::ofstream(path, std::ios::binary) << archive;
    std::string command = "python3 -c \"import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "print(z.testzip(), repr(z.comment), len(z.infolist()))\n"
                          "for i in z.infolist(): print(i.filename, i.compress_type, i.date_time, i.is_dir())\n"
                          "sys.stdout.write(z.read('project.json').decode('utf-8'))\" " +
                          path.string();
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove(path);
    return out;
}

TEST(ProjectArchive, IndependentReaderSeesOneDeflatedEntryWithTheSaveTime) {
    const std::string json = R"({"version":2,"metadata":{"title":"Nuit ✓"},"unknownKey":[1,2]})";
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 16;
    when.tm_hour = 14;
    when.tm_min = 30;
    when.tm_sec = 20;
    when.tm_isdst = -1;
    auto archive = rq::core::write_project_archive(json, std::mktime(&when));
    ASSERT_TRUE(archive) << archive.error();

    // None: no damaged member; b'': no comment; method 8; local time (zip stores seconds / 2).
    EXPECT_EQ(inspect_with_python(archive.value()),
              "None b'' 1\nproject.json 8 (2026, 12, 16, 14, 30, 20) False\n" + json);
}

TEST(ProjectArchive, RoundTripsLargeAndEmptyText) {
    std::string big = "{\"version\":2,\"moodboard\":[\"data:image/png;base64,";
    for (unsigned i = 0; i < 3000000; ++i) big.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZ+/"[(i * 7919u) % 28u]);
    big += "\"]}";
    for (const std::string& text : {big, std::string()}) {
        auto archive = rq::core::write_project_archive(text, 0);
        ASSERT_TRUE(archive) << archive.error();
        EXPECT_TRUE(rq::core::looks_like_archive(archive.value()));
        auto back = rq::core::read_project_archive(archive.value());
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back.value(), text);
    }
}

// Large texts are deflated in pieces, one stream made of several: every reader must see one stream of the whole
// text, and the pieces must cost next to nothing in size beside one libdeflate call.
TEST(ProjectArchive, TextInPiecesIsOneStreamOfTheWholeText) {
    std::string script, noise, bytes, accented;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    while (script.size() < (9u << 20)) script += "{\"type\":\"action\",\"text\":\"He looks out at the rain " + std::to_string(next() % 97) + ".\"},";
    for (size_t i = 0; i < (6u << 20); ++i) noise.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[next() >> 26]);
    for (size_t i = 0; i < (5u << 20); ++i) bytes.push_back(static_cast<char>(next() >> 24));  // stored blocks
    while (accented.size() < (4u << 20) + 1) accented += "Nuit blanche ✓ — «Ça tourne» 映画 ";
    const struct {
        const char* name;
        const std::string& text;
    } cases[] = {{"script", script}, {"picture data", noise}, {"random bytes", bytes}, {"just over the threshold", accented}};
    for (const auto& [name, text] : cases) {
        auto single = rq::core::write_project_archive(text, 0, 1);
        ASSERT_TRUE(single) << single.error();
        for (unsigned threads : {2u, 3u, 4u}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(threads) + " threads");
            auto archive = rq::core::write_project_archive(text, 0, threads);
            ASSERT_TRUE(archive) << archive.error();
            auto back = rq::core::read_project_archive(archive.value());
            ASSERT_TRUE(back) << back.error();
            EXPECT_TRUE(back.value() == text);
            EXPECT_LE(archive.value().size(), single.value().size() * 1005 / 1000 + 100 * threads);
            if (threads == 3 && text.size() < (5u << 20)) {
                // zlib's inflate (through Python) reads the same stream.
                auto seen = inspect_with_python(archive.value());
                EXPECT_TRUE(seen.size() > text.size() && seen.compare(seen.size() - text.size(), text.size(), text) == 0);
            }
        }
    }
}

// A text that arrives in parts (the save's body as it is read): pieces deflated as they come, then the rest.
TEST(ProjectArchive, TextArrivingInPartsIsOneStreamOfTheWholeText) {
    std::string text;
    for (unsigned i = 0; text.size() < (5u << 20) + 12345; ++i)
        text += "{\"type\":\"dialogue\",\"text\":\"Nuit ✓ " + std::to_string(i * 2654435761u % 1000003u) + "\"},";
    text.resize((5u << 20) + 12345);  // five pieces of a fifth, or five of 1 MiB and 12345 bytes
    const struct {
        const char* name;
        size_t piece, rest;  // every piece of `piece` bytes but the last `rest` bytes
    } cases[] = {{"pieces and a rest", 1u << 20, 12345}, {"no rest", text.size() / 5, 0}, {"a rest alone", 0, text.size()}};
    for (const auto& [name, piece, rest] : cases) {
        SCOPED_TRACE(name);
        rq::core::archive_in_pieces archive;
        size_t at = 0;
        for (; piece && at + rest < text.size(); at += piece) archive.add(text.substr(at, piece));
        ASSERT_EQ(at, text.size() - rest);
        auto bytes = archive.finish(std::string_view(text).substr(at), 0);
        ASSERT_TRUE(bytes) << bytes.error();
        auto back = rq::core::read_project_archive(bytes.value());
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(back.value() == text);
        if (rest == 0) {
            auto seen = inspect_with_python(bytes.value());
            EXPECT_TRUE(seen.size() > text.size() && seen.compare(seen.size() - text.size(), text.size(), text) == 0);
        }
    }
    rq::core::archive_in_pieces abandoned;  // destroyed with pieces still waiting
    for (int i = 0; i < 4; ++i) abandoned.add(text);
}

// An archive written by Python's zipfile, `method` "stored" or "deflated", in one of these layouts.
enum class layout { plain, streamed, crowded, misleading };  // streamed: a data descriptor; crowded: another
// entry first, an extra field in project.json's headers and a comment; misleading: also an end record's
// signature inside the comment, where a backward search finds it first.
std::string written_by_python(const std::string& text, const char* method, layout kind) {
    auto source = std::filesystem::temp_directory_path() / "reelquill-archive-source.json";
    auto target = std::filesystem::temp_directory_path() / "reelquill-archive-python.zip";
    std::ofstream(source, std::ios::binary) << text;
    std::string command = std::string("python3 -c \"import sys, zipfile\n") +
                          "z = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_" + method + ")\n" +
                          "data = open(sys.argv[1], 'rb').read()\n";
    if (kind == layout::plain) command += "z.writestr('project.json', data)\n";
    if (kind == layout::streamed) command += "with z.open('project.json', 'w') as f: f.write(data)\n";
    if (kind == layout::crowded || kind == layout::misleading)
        command += std::string("z.writestr('notes.txt', b'n' * 5000)\n") +
                   "i = zipfile.ZipInfo('project.json', (2020, 1, 1, 0, 0, 0))\n"
                   "i.compress_type = z.compression\n"
                   "i.extra = b'\\xca\\xfe\\x04\\x00abcd'\n"
                   "z.writestr(i, data)\n" +
                   (kind == layout::crowded ? "z.comment = b'a comment'\n"
                                            : "z.comment = b'PK\\x05\\x06' + bytes(30)\n");
    command += "z.close()\" " + source.string() + " " + target.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(target, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(source);
    std::filesystem::remove(target);
    return bytes;
}

TEST(ProjectArchive, ArchivesOfOtherWritersReadBack) {
    const std::string text = R"({"version":2,"metadata":{"title":"Nuit ✓"},"notes":")" + std::string(100000, 'x') + "\"}";
    for (const char* method : {"STORED", "DEFLATED"}) {
        for (layout kind : {layout::plain, layout::streamed, layout::crowded, layout::misleading}) {
            auto read = rq::core::read_project_archive(written_by_python(text, method, kind));
            ASSERT_TRUE(read) << method << int(kind) << ": " << read.error();
            EXPECT_EQ(read.value(), text) << method << int(kind);
        }
    }
}

TEST(ProjectArchive, BrokenInputIsRefusedWithItsReason) {
    const std::string good = rq::core::write_project_archive(R"({"version":2})", 0).value();
    std::string flipped = good;
    flipped[44] ^= 0x55;  // inside the compressed data
    // The recorded size one more than the stream inflates to (both headers).
    std::string longer = good;
    for (size_t at : {size_t{22}, good.size() - 22 - 58 + 24}) longer[at] = static_cast<char>(longer[at] + 1);
    // An archive whose only entry has another name: rename "project.json" in both headers.
    std::string renamed = good;
    for (size_t at = renamed.find("project.json"); at != std::string::npos; at = renamed.find("project.json", at + 1))
        renamed.replace(at, 12, "notes.json!!");

    struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"plain JSON text", R"({"version":2})", "not a zip archive"},
        {"empty file", "", "not a zip archive"},
        {"truncated archive", good.substr(0, good.size() / 2), "damaged archive: "},
        {"corrupt data", flipped, "damaged archive: "},
        {"recorded longer than it inflates", longer, "damaged archive: the entry is shorter than recorded"},
        {"no project entry", renamed, "the archive holds no \"project.json\""},
    };
    for (const auto& c : cases) {
        auto read = rq::core::read_project_archive(c.bytes);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().rfind(c.error, 0), 0u) << c.name << ": " << read.error();
    }
}

}  // namespace
