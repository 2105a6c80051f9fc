// The one reader of project files: the cases the interface's loader is tested on too, archive bombs, and
// what an opened file gives the exporter.
#include "project_reader.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <simdjson.h>
#include <unistd.h>
#include <zlib.h>

#include "export_payload.hpp"
#include "project_archive.hpp"
#include "temp_folder.hpp"
#include "test_data.hpp"

namespace {

// Writes the low byte first, the little-endian order that zip header fields use.
void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A raw DEFLATE stream of `mebibytes` MiB of zeros, made cheaply: after a full flush each MiB of zeros
// compresses to the same bytes, so one is repeated.
std::string zeros_deflated(size_t mebibytes) {
    // Window bits of -15 give raw DEFLATE with no zlib header or checksum, which is what a zip
    // entry holds.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const std::string chunk(1 << 20, '\0');
    auto pass = [&](int flush) {
        std::string out(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        // The finishing pass gives no input and only closes the stream.
        z.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(chunk.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        // Keeps only what deflate wrote; each pass's output has to fit the 64 KiB buffer.
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // The first MiB is kept apart, and the second is the block repeated for every later MiB. For
    // 600 MiB that is first, then 599 copies of each, then the end of the stream.
    std::string first = pass(Z_FULL_FLUSH);
    std::string each = pass(Z_FULL_FLUSH);
    std::string stream = first;
    for (size_t i = 1; i < mebibytes; ++i) stream += each;
    stream += pass(Z_FINISH);
    deflateEnd(&z);
    return stream;
}

// A zip holding "project.json" as the given DEFLATE stream, with the size its headers record.
std::string zip_of(const std::string& stream, uint32_t recorded_size, uint32_t crc) {
    const std::string name = rq::core::project_entry_name;
    auto header = [&](bool central) {
        std::string out;
        put32(out, central ? 0x02014b50 : 0x04034b50);
        if (central) put16(out, 20);
        put16(out, 20);  // version needed
        put16(out, 0);   // flags
        put16(out, 8);   // deflate
        put16(out, 0), put16(out, 0x21);
        put32(out, crc);
        // The compressed size is the stream's real length, while the uncompressed size is whatever
        // the test claims, so a header can understate or overstate what inflating yields.
        put32(out, static_cast<uint32_t>(stream.size()));
        put32(out, recorded_size);
        put16(out, static_cast<unsigned>(name.size()));
        put16(out, 0);
        if (central) {
            // Central-only fields: comment length, disk number and internal attributes, then
            // external attributes and the offset.
            put16(out, 0), put16(out, 0), put16(out, 0);
            put32(out, 0);
            put32(out, 0);  // the local header's offset
        }
        return out + name;
    };
    std::string zip = header(false) + stream;
    // The directory starts right after the local header and the stream.
    const auto directory_at = static_cast<uint32_t>(zip.size());
    const std::string directory = header(true);
    zip += directory;
    put32(zip, 0x06054b50);
    // The end record's disk numbers are 0, with one entry on this disk and one in all; the final
    // zero is an empty comment.
    put16(zip, 0), put16(zip, 0), put16(zip, 1), put16(zip, 1);
    put32(zip, static_cast<uint32_t>(directory.size()));
    put32(zip, directory_at);
    put16(zip, 0);
    return zip;
}

uint32_t crc_of_zeros(size_t mebibytes) {
    const std::string chunk(1 << 20, '\0');
    const uLong one = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    uLong crc = one;
    // crc32_combine joins the running CRC with one MiB's CRC, so hundreds of MiB of zeros never
    // have to exist in memory.
    for (size_t i = 1; i < mebibytes; ++i) crc = crc32_combine(crc, one, static_cast<z_off_t>(chunk.size()));
    return static_cast<uint32_t>(crc);
}

TEST(ProjectReader, SharedCasesOpenOrAreRefusedWithTheirMessage) {
    const std::string folder = std::string(REELQUILL_TEST_DATA) + "/project-files/";
    simdjson::dom::parser parser;
    simdjson::dom::element cases;
    ASSERT_EQ(parser.load(folder + "cases.json").get(cases), simdjson::SUCCESS);
    // Each case names a file in the data folder and has either a "refused" message that must match
    // exactly or an "opens" kind, where "whole" means project_kind::whole and any other value
    // means older.
    for (simdjson::dom::object c : cases.get_array()) {
        const std::string file{std::string_view(c["file"])};
        auto read = rq::core::read_project_path(folder + file);
        std::string_view opens, refused;
        if (c["refused"].get(refused) == simdjson::SUCCESS) {
            ASSERT_FALSE(read) << file;
            EXPECT_EQ(read.error(), refused) << file;
            continue;
        }
        ASSERT_EQ(c["opens"].get(opens), simdjson::SUCCESS) << file;
        ASSERT_TRUE(read) << file << ": " << read.error();
        EXPECT_EQ(read.value().kind, opens == "whole" ? rq::core::project_kind::whole : rq::core::project_kind::older)
            << file;
        // What the page parses is valid UTF-8 without a byte-order mark.
        EXPECT_TRUE(simdjson::validate_utf8(read.value().json)) << file;
        EXPECT_FALSE(read.value().json.starts_with("\xEF\xBB\xBF")) << file;
    }
}

TEST(ProjectReader, TheTextGoesToThePageAsWrittenButDecoded) {
    // Escapes stay as they are for the page's JSON.parse; only bytes that are no UTF-8 change.
    auto read = rq::core::read_project_bytes("\xEF\xBB\xBF{\"version\":2,\"a\":\"\\ud800 \xFF 1e309\",\"b\":1e309}");
    ASSERT_TRUE(read) << read.error();
    // The byte-order mark is dropped and the stray 0xFF becomes EF BF BD, U+FFFD in UTF-8.
    EXPECT_EQ(read.value().json, "{\"version\":2,\"a\":\"\\ud800 \xEF\xBF\xBD 1e309\",\"b\":1e309}");
    EXPECT_FALSE(read.value().from_archive);

    auto packed = rq::core::read_project_bytes(rq::core::write_project_archive(R"({"version":2})", 0).value());
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed.value().from_archive);
    EXPECT_EQ(packed.value().json, R"({"version":2})");
}

TEST(ProjectReader, ArchiveBombsAreRefusedBeforeOrWhileInflating) {
    // The limit on inflated JSON grows with the input's size: 1000 bytes allow 128 MiB, 8 MiB
    // allow 320 MiB and 100 MiB reach 1 GiB.
    EXPECT_EQ(rq::core::project_json_limit(1000), size_t{128} << 20);
    EXPECT_EQ(rq::core::project_json_limit(size_t{8} << 20), size_t{320} << 20);
    EXPECT_EQ(rq::core::project_json_limit(size_t{100} << 20), size_t{1} << 30);

    const size_t mebibytes = 600;
    const std::string stream = zeros_deflated(mebibytes);
    const uint32_t crc = crc_of_zeros(mebibytes);
    // Only the recorded size changes between cases. 600 MiB recorded is over the 128 MB limit for
    // so small a file and is refused before inflating; 4096 bytes and 100 MiB pass that check, so
    // inflating has to stop once the output exceeds the recorded size.
    struct {
        const char* name;
        uint32_t recorded;
        std::string error;
    } cases[] = {
        {"says how large it is", static_cast<uint32_t>(mebibytes << 20),
         "the project file is damaged or too large to open: project.json would exceed 128 MB"},
        {"lies about its size", 4096, "damaged archive: project.json holds more than its recorded 4096 bytes"},
        {"lies within the limit", static_cast<uint32_t>(100 << 20),
         "damaged archive: project.json holds more than its recorded 104857600 bytes"},
    };
    for (const auto& c : cases) {
        auto read = rq::core::read_project_bytes(zip_of(stream, c.recorded, crc));
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }
    // The same kind of archive within the limit opens (and fails only as JSON).
    auto small = rq::core::read_project_bytes(zip_of(zeros_deflated(1), 1 << 20, crc_of_zeros(1)));
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error(), "the file is neither a ReelQuill project archive nor JSON text");
}

TEST(ProjectReader, AFileTooLargeForTheCeilingIsNotRead) {
    temp_folder dir;
    const std::string path = dir.file("huge.reelquill");
    temp_folder::put(path, "{}");
    // truncate extends the two-byte file to one byte past the ceiling without writing those bytes.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(rq::core::project_json_ceiling) + 1), 0);
    bool read = false;
    auto file = rq::core::read_project_path(path, [&](std::string_view) { read = true; });
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "the project file is damaged or too large to open: it exceeds 1024 MB");
    // The callback never running shows that the size is checked before any byte is read.
    EXPECT_FALSE(read);
}

TEST(ProjectReader, ReadIsShownTheFilesBytesAndItsFailureReachesTheCaller) {
    // For an archive `read` runs beside the inflating: it must still see the bytes whole, and what it
    // throws must not be lost on its thread.
    temp_folder dir;
    const std::string json = R"({"version":2,"metadata":{"title":"Shown"}})";
    const std::string archive = rq::core::write_project_archive(json, 0).value();
    // The same checks run for an archive and for the plain JSON inside it; in both, the callback
    // must receive the file's bytes as stored, not the decoded JSON.
    for (const std::string& bytes : {archive, json}) {
        const std::string path = dir.file("shown.reelquill");
        temp_folder::put(path, bytes);
        std::string seen;
        auto file = rq::core::read_project_path(path, [&](std::string_view shown) { seen = shown; });
        ASSERT_TRUE(file) << file.error();
        EXPECT_EQ(file.value().json, json);
        EXPECT_EQ(seen, bytes);
        // A callback that throws must make read_project_path throw the same exception rather than
        // return a result.
        EXPECT_THROW(rq::core::read_project_path(path, [](std::string_view) { throw std::runtime_error("no hash"); }),
                     std::runtime_error);
    }
}

TEST(ProjectReader, LenientValuesExportAsTheInterfaceExportsThem) {
    // Wrong types read as absent, as the interface's export payload has them; the last of repeated keys wins.
    auto read = rq::core::read_project_for_export(
        R"({"version":2,"metadata":{"title":5,"author":"Ann","pageLayout":"standard","paperSize":["a4"],)"
        R"("sceneNumbers":"yes","headingSpacing":1,"autoContd":0,"author":"Bea"},"scriptContent":7,)"
        R"("characters":[1,null,{"name":2,"description":"Tall","photoDataUrl":false},{"name":"Cy","id":3}],)"
        R"("props":{"name":"x"},"timeline":[{"title":1,"notes":"n"}]})",
        {});
    ASSERT_TRUE(read) << read.error();
    const auto& request = read.value();
    // The title given as 5 becomes empty and the second "author" wins. A paperSize array falls
    // back to letter, "yes" for sceneNumbers gives false and 0 for autoContd leaves it true, while
    // the number given for headingSpacing is kept.
    EXPECT_EQ(request.title, "");
    EXPECT_EQ(request.author, "Bea");
    EXPECT_EQ(request.pages.layout, rq::core::page_layout::standard);
    EXPECT_EQ(request.pages.standard.paper, rq::core::paper_size::letter);
    EXPECT_FALSE(request.pages.standard.scene_numbers);
    EXPECT_EQ(request.pages.standard.blank_lines_before_heading, 1);
    EXPECT_TRUE(request.pages.standard.auto_contd);
    EXPECT_TRUE(request.script.blocks.empty());
    // Of the four character items only the two objects count. The number name, the false photo and
    // the number id each read as empty.
    ASSERT_EQ(request.characters.size(), 2u);
    EXPECT_EQ(request.characters[0].name, "");
    EXPECT_EQ(request.characters[0].description, "Tall");
    EXPECT_FALSE(request.characters[0].photo);
    EXPECT_EQ(request.characters[1].name, "Cy");
    EXPECT_EQ(request.characters[1].id, "");
    // An object where an array belongs gives no props.
    EXPECT_TRUE(request.props.empty());
    ASSERT_EQ(request.timeline.size(), 1u);
    EXPECT_EQ(request.timeline[0].notes, "n");

    // An older file whose content is a document gives that document as the script.
    auto older = rq::core::read_project_for_export(
        R"({"metadata":{"title":"Old"},"content":{"type":"doc","content":[{"type":"action","content":[{"type":"text","text":"Hi."}]}]}})",
        {});
    // With no version and a "content" document in place of scriptContent, the document's one
    // action node becomes the single script block.
    ASSERT_TRUE(older) << older.error();
    EXPECT_EQ(older.value().title, "Old");
    ASSERT_EQ(older.value().script.blocks.size(), 1u);
    EXPECT_EQ(older.value().script.blocks[0].type, "action");
}

}  // namespace
