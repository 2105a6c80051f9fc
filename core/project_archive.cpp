#include "project_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace rq::core {
namespace {

struct archive_closer {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using archive_ptr = std::unique_ptr<zip_t, archive_closer>;

struct source_releaser {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using source_ptr = std::unique_ptr<zip_source_t, source_releaser>;

std::string describe(zip_t* archive) { return describe_zip_error(zip_get_error(archive)); }
std::string describe(zip_error_t* error) { return describe_zip_error(error); }

}  // namespace

bool looks_like_archive(std::string_view bytes) {
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

result<std::string> write_project_archive(std::string_view json, std::time_t saved_at) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable memory buffer the archive is written into.
    source_ptr sink(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!sink) return fail("cannot pack the project: " + describe(&error));
    zip_source_keep(sink.get());  // stays ours after the archive is closed

    archive_ptr archive(zip_open_from_source(sink.get(), ZIP_TRUNCATE, &error));
    if (!archive) return fail("cannot pack the project: " + describe(&error));

    zip_source_t* entry = zip_source_buffer(archive.get(), json.data(), json.size(), 0);
    if (!entry) return fail("cannot pack the project: " + describe(archive.get()));
    zip_int64_t index = zip_file_add(archive.get(), project_entry_name, entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        return fail("cannot pack the project: " + describe(archive.get()));
    }
    auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_mtime(archive.get(), at, saved_at, 0) != 0)
        return fail("cannot pack the project: " + describe(archive.get()));

    // zip_close writes the archive into the sink and frees the archive, also when it fails.
    if (zip_close(archive.get()) != 0) return fail("cannot pack the project: " + describe(archive.get()));
    archive.release();

    if (zip_source_open(sink.get()) != 0)
        return fail("cannot pack the project: " + describe(zip_source_error(sink.get())));
    std::string bytes;
    bytes.reserve(json.size() / 2 + 1024);
    char buffer[1 << 16];
    for (;;) {
        zip_int64_t got = zip_source_read(sink.get(), buffer, sizeof buffer);
        if (got < 0) {
            zip_source_close(sink.get());
            return fail("cannot pack the project: " + describe(zip_source_error(sink.get())));
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    zip_source_close(sink.get());
    return bytes;
}

result<std::string> read_project_archive(std::string_view bytes) {
    if (!looks_like_archive(bytes)) return fail("not a zip archive");
    zip_error_t error;
    zip_error_init(&error);
    source_ptr source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) return fail("cannot read the archive: " + describe(&error));
    archive_ptr archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) return fail("damaged archive: " + describe(&error));
    source.release();  // owned by the archive now

    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive.get(), project_entry_name, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
        return fail(std::string("the archive holds no \"") + project_entry_name + "\"");

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(zip_fopen_index(archive.get(), info.index, 0), zip_fclose);
    if (!entry) return fail("damaged archive: " + describe(archive.get()));
    std::string text;
    text.reserve(static_cast<size_t>(std::min<zip_uint64_t>(info.size, 1ull << 31)));
    char buffer[1 << 16];
    for (;;) {
        zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
        if (got < 0) return fail("damaged archive: " + describe(zip_file_get_error(entry.get())));
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    if (text.size() != info.size) return fail("damaged archive: the entry is shorter than recorded");
    return text;
}

std::string describe_zip_error(zip_error* error) {
    std::string text = zip_error_strerror(error);
    if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
        !std::isupper(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace rq::core
