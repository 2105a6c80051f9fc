/*
 * Tests rq::write_file_atomic and rq::read_file in a temporary folder. The cases cover exact bytes
 * in and out, an old file kept when a write fails part-way, and errors that name the path and the
 * cause. They also cover writing through symlinks and a streamed form whose producer decides
 * whether the file is replaced. Most tests end by counting the folder's entries, which shows that
 * no temporary file is left beside the target.
 */
#include "file_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

// 768 bytes: each value from 0 to 255 three times, NUL and high bytes included, so any text-mode
// or string-termination handling would show as a difference.
std::string every_byte_value() {
    std::string bytes;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Counts every entry, hidden ones included, so a leftover temporary file shows as an extra entry.
size_t entries_in(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileService, WritesAndReadsBackExactBytes) {
    temp_folder dir;
    // Each case replaces the same file: empty, every byte value, then 3 MiB (3 << 20 = 3,145,728
    // bytes) of a single value.
    for (const std::string& bytes : {std::string(), every_byte_value(), std::string(3 << 20, '\xab')}) {
        ASSERT_TRUE(rq::write_file_atomic(dir.file("a.bin"), bytes));
        auto back = rq::read_file(dir.file("a.bin"));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back.value(), bytes);
    }
    EXPECT_EQ(entries_in(dir.path), 1u) << "no temporary file may be left behind";
}

TEST(FileService, ReplaceKeepsPermissionsAndFollowsSymlinks) {
    temp_folder dir;
    temp_folder::put(dir.file("real.txt"), "old");
    ::chmod(dir.file("real.txt").c_str(), 0640);
    // The write goes through the link. Afterwards the link must still be a link, and its target
    // must keep mode 0640; masking with 07777 keeps the permission bits plus setuid, setgid and
    // sticky.
    fs::create_symlink(dir.file("real.txt"), dir.file("link.txt"));

    ASSERT_TRUE(rq::write_file_atomic(dir.file("link.txt"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(temp_folder::contents(dir.file("real.txt")), "new");
    struct stat info {};
    ::stat(dir.file("real.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(FileService, FailedWriteLeavesTheOldFileUntouched) {
    // A file-size limit makes the write fail part-way, as a full disk would, even for root. Ignoring SIGXFSZ here
    // stands for both executables, which ignore it themselves (run under a real limit in cli_test.cpp and in
    // the end-to-end save test).
    temp_folder dir;
    temp_folder::put(dir.file("project.reelquill"), "precious");
    // Lowers the soft limit to 4 bytes, so writing the 17 bytes of "replacement bytes" fails
    // part-way. The old limit is kept to restore before any ASSERT, which would return early and
    // leave the limit in force for later tests.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, going over the limit makes the write call fail with "file too large"
    // instead of ending the process.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &tiny);

    auto written = rq::write_file_atomic(dir.file("project.reelquill"), "replacement bytes");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(written);
    // The message names the path as given and the cause, and the original content stays whole.
    EXPECT_EQ(written.error(), "cannot write '" + dir.file("project.reelquill") + "': file too large");
    EXPECT_EQ(temp_folder::contents(dir.file("project.reelquill")), "precious");
    EXPECT_EQ(entries_in(dir.path), 1u) << "the temporary file must be removed";
}

TEST(FileService, ErrorsNameTheFileAndTheCause) {
    temp_folder dir;
    // Reading a folder is expected to fail at the read step, not at open. Writing into a missing
    // folder or over a folder fails as a write. Each message quotes the path exactly as passed.
    struct case_t {
        std::string path;
        bool read;
        std::string expected;
    } cases[] = {
        {dir.file("missing.txt"), true, "cannot open '" + dir.file("missing.txt") + "': no such file or directory"},
        {dir.path.string(), true, "cannot read '" + dir.path.string() + "': is a directory"},
        {dir.file("no/such/folder.txt"), false,
         "cannot write '" + dir.file("no/such/folder.txt") + "': no such file or directory"},
        {dir.path.string(), false, "cannot write '" + dir.path.string() + "': is a directory"},
    };
    for (const auto& c : cases) {
        // error() is taken from the result without a check, so each case here must fail.
        std::string error = c.read ? rq::read_file(c.path).error() : rq::write_file_atomic(c.path, "x").error();
        EXPECT_EQ(error, c.expected);
    }
}

}  // namespace

namespace {

TEST(FileService, LinkToAFileNotYetThereCreatesItAndStaysALink) {
    temp_folder dir;
    // A relative target is resolved from the link's own folder, so the first write creates
    // later.txt next to the link.
    fs::create_symlink("later.txt", dir.file("link.txt"));          // relative, dangling
    fs::create_symlink(dir.file("gone/x.txt"), dir.file("broken.txt"));  // into a missing folder

    ASSERT_TRUE(rq::write_file_atomic(dir.file("link.txt"), "first"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(temp_folder::contents(dir.file("later.txt")), "first");

    // The link points into a folder that does not exist. The write fails and the link stays in
    // place, not replaced by a regular file.
    auto failed = rq::write_file_atomic(dir.file("broken.txt"), "x");
    EXPECT_FALSE(failed);
    EXPECT_TRUE(fs::is_symlink(dir.file("broken.txt"))) << "a failed write must leave the link alone";
}

TEST(FileService, StreamedWriteReplacesTheFileOnlyWhenItsProducerSucceeds) {
    temp_folder dir;
    const std::string path = dir.file("film.pdf");
    temp_folder::put(path, "old");
    const std::string big(3 << 20, 'p');  // larger than the sink's buffer
    // The producer writes through the sink, and its result decides the outcome. A success replaces
    // the file with everything written, across the sink's buffer size.
    auto written = rq::write_file_atomic(path, [&](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
        sink.write("head ");
        sink.write(big);
        sink.write(" tail");
        return rq::unit{};
    });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(temp_folder::contents(path), "head " + big + " tail");

    // A failing producer's message is passed through unchanged, and what it had written never
    // reaches the file.
    auto refused = rq::write_file_atomic(path, [](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
        sink.write("partial");
        return rq::fail("cannot write the PDF: no pages");
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "cannot write the PDF: no pages");
    // An exception from the producer propagates out of write_file_atomic. The checks below show
    // the old content stays and no temporary file is left in this case either.
    EXPECT_THROW(rq::write_file_atomic(path, [](rq::core::byte_sink& sink) -> rq::result<rq::unit> {
                     sink.write("partial");
                     throw std::bad_alloc();
                 }),
                 std::bad_alloc);
    EXPECT_EQ(temp_folder::contents(path), "head " + big + " tail");
    EXPECT_EQ(entries_in(dir.path), 1u) << "no temporary file may be left behind";
}

TEST(FileService, AWriteRemovesTheTemporaryFilesOfKilledWritesToTheSameFileOnly) {
    temp_folder dir;
    // The names here are a dot, the target's name, a dot and six characters. Only .film.txt.Ab3xYz
    // fits that form for film.txt and is unlocked, so it alone is removed. Five characters,
    // another target, no leading dot or a held lock each keep a file.
    for (const char* name : {".film.txt.Ab3xYz", ".film.txt.in0use", ".film.txt.Ab3xY", ".other.txt.Ab3xYz", "film.txt.Ab3xYz"})
        temp_folder::put(dir.file(name), "partial");
    // A write still running holds the lock on its temporary file.
    const int running = ::open(dir.file(".film.txt.in0use").c_str(), O_RDONLY);
    // flock takes an exclusive lock even on a read-only descriptor. The lock is held until the
    // close that follows the write.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    ASSERT_TRUE(rq::write_file_atomic(dir.file("film.txt"), "new"));
    ::close(running);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path)) left.push_back(entry.path().filename().string());
    // Sorted so the comparison does not depend on the order in which the directory lists entries.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".film.txt.Ab3xY", ".film.txt.in0use", ".other.txt.Ab3xYz", "film.txt",
                                              "film.txt.Ab3xYz"}));
}

}  // namespace
