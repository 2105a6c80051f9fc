#include "project_archive.hpp"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

struct compressor_releaser {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct decompressor_releaser {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

std::string describe(zip_t* archive) { return describe_zip_error(zip_get_error(archive)); }
std::string describe(zip_error_t* error) { return describe_zip_error(error); }

// libzip's own wording for one of its error codes, so that both inflating paths report alike.
std::string describe_code(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = describe_zip_error(&error);
    zip_error_fini(&error);
    return text;
}

void put16(char* at, unsigned value) {
    at[0] = static_cast<char>(value & 0xff);
    at[1] = static_cast<char>((value >> 8) & 0xff);
}
void put32(char* at, uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

unsigned le16(const unsigned char* at) { return unsigned{at[0]} | (unsigned{at[1]} << 8); }
uint32_t le32(const unsigned char* at) { return le16(at) | (uint32_t{le16(at + 2)} << 16); }

// Where the entry `name`'s `packed` bytes of compressed data lie in the archive, found through its central
// directory and local header, so that they are inflated where they are rather than copied out first. Empty
// for any other layout (Zip64 offsets, a directory that does not lead to the entry): libzip reads those.
std::string_view packed_data_of(std::string_view bytes, std::string_view name, size_t packed) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 22) return {};
    // The end record, searched backwards past a comment of at most 65535 bytes.
    const size_t lowest = size - 22 > 65535 ? size - 22 - 65535 : 0;
    size_t end = size - 22;
    while (le32(p + end) != 0x06054b50) {
        if (end == lowest) return {};
        --end;
    }
    size_t at = le32(p + end + 16);
    for (unsigned entry = 0, entries = le16(p + end + 10); entry < entries; ++entry) {
        if (at + 46 > size || le32(p + at) != 0x02014b50) return {};
        const size_t name_length = le16(p + at + 28);
        if (at + 46 + name_length > size) return {};
        if (bytes.substr(at + 46, name_length) == name) {
            const size_t local = le32(p + at + 42);
            if (local + 30 + name.size() > size || le32(p + local) != 0x04034b50 || le16(p + local + 26) != name.size() ||
                bytes.substr(local + 30, name.size()) != name)
                return {};
            const size_t data = local + 30 + le16(p + local + 26) + le16(p + local + 28);
            if (data > size || packed > size - data) return {};
            return bytes.substr(data, packed);
        }
        at += 46 + name_length + le16(p + at + 30) + le16(p + at + 32);
    }
    return {};
}

// From this size the text is deflated in pieces on several threads.
constexpr size_t piece_threshold = size_t{4} << 20;

// MS-DOS time and date in local time, as zip stores them: two-second steps, years 1980 to 2107.
std::pair<unsigned, unsigned> dos_time_of(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local) || local.tm_year < 80) return {0, (1u << 5) | 1u};  // 1980-01-01 00:00
    const unsigned year = static_cast<unsigned>(std::min(local.tm_year - 80, 127));
    const unsigned time = (static_cast<unsigned>(local.tm_hour) << 11) | (static_cast<unsigned>(local.tm_min) << 5) |
                          (static_cast<unsigned>(local.tm_sec) / 2);
    const unsigned date = (year << 9) | (static_cast<unsigned>(local.tm_mon + 1) << 5) | static_cast<unsigned>(local.tm_mday);
    return {time, date};
}

// The fields a local header and a central directory entry share, from "version needed" to the name's length.
void put_entry_fields(char* at, unsigned dos_time, unsigned dos_date, uint32_t crc, uint32_t packed, uint32_t size) {
    put16(at, 20);  // version needed: 2.0, DEFLATE
    put16(at + 2, 0);
    put16(at + 4, 8);
    put16(at + 6, dos_time);
    put16(at + 8, dos_date);
    put32(at + 10, crc);
    put32(at + 14, packed);
    put32(at + 18, size);
    put16(at + 22, 12);  // the name's length
    put16(at + 24, 0);
}

// Where a raw DEFLATE stream's last block begins and where the stream ends, in bits from its start, read by
// zlib's inflate stopping at each block boundary. Nothing when the bytes are not exactly one stream of
// `size` bytes of data.
struct stream_ends {
    size_t last_block_bit;
    size_t end_bit;
};
std::optional<stream_ends> find_stream_ends(const unsigned char* data, size_t length, size_t size) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    std::unique_ptr<z_stream, decltype(&inflateEnd)> closer(&z, &inflateEnd);
    std::vector<unsigned char> window(1 << 16);  // the output is looked at by no one
    size_t boundary = 0;
    std::optional<size_t> end;
    size_t consumed = 0, produced = 0;
    while (true) {
        // zlib counts in 32-bit fields on some systems: feed it at most 1 GiB at a time.
        const size_t feed = std::min(length - consumed, size_t{1} << 30);
        z.next_in = const_cast<unsigned char*>(data + consumed);
        z.avail_in = static_cast<uInt>(feed);
        z.next_out = window.data();
        z.avail_out = static_cast<uInt>(window.size());
        const int status = inflate(&z, Z_BLOCK);
        consumed += feed - z.avail_in;
        produced += window.size() - z.avail_out;
        if (status == Z_STREAM_END) {
            if (consumed != length || produced != size || !end) return std::nullopt;
            return stream_ends{boundary, *end};
        }
        if (status != Z_OK) return std::nullopt;  // damaged, or it ended early
        // Stopped just after an end-of-block code (128): the next bit starts a block, or ends the stream when
        // the block was the last (64).
        const size_t next_bit = consumed * 8 - static_cast<size_t>(z.data_type & 63);
        if ((z.data_type & 128) && (z.data_type & 64)) end = next_bit;
        else if (z.data_type & 128) boundary = next_bit;
    }
}

// Turns a complete raw DEFLATE stream of `length` bytes into one that the next piece's stream may follow: its
// last block is no longer marked final, and an empty stored block brings it to a whole byte. The new length.
std::optional<size_t> make_continuable(unsigned char* data, size_t length, size_t size) {
    auto ends = find_stream_ends(data, length, size);
    if (!ends) return std::nullopt;
    data[ends->last_block_bit / 8] &= static_cast<unsigned char>(~(1u << (ends->last_block_bit % 8)));
    // A stored block's header (three zero bits: not final, type 0), then zeros up to the byte's end.
    const size_t header_end = ends->end_bit + 3;
    const size_t aligned = (header_end + 7) / 8;
    if (ends->end_bit % 8) data[ends->end_bit / 8] &= static_cast<unsigned char>((1u << (ends->end_bit % 8)) - 1);
    for (size_t at = (ends->end_bit + 7) / 8; at < aligned; ++at) data[at] = 0;
    const unsigned char empty_length[4] = {0x00, 0x00, 0xff, 0xff};  // LEN 0, NLEN its complement
    std::memcpy(data + aligned, empty_length, 4);
    return aligned + 4;
}

struct deflated {
    size_t packed;
    uint32_t crc;
};

// One piece of the text deflated by libdeflate at level 6, with its CRC-32; all but the last made continuable.
struct piece_job {
    std::string owned;  // the text, when the job holds it itself
    std::string_view text;
    bool last = false;
    std::vector<unsigned char> out;  // the piece's stream; the first piece writes into the archive instead
    unsigned char* into = nullptr;
    size_t capacity = 0;
    std::optional<size_t> packed;
    uint32_t crc = 0;

    // Runs on a thread of its own: out of memory leaves `packed` empty rather than ending the process.
    void run() noexcept {
        try {
            deflate();
        } catch (const std::bad_alloc&) {
            packed.reset();
        }
    }

    void deflate() {
        crc = static_cast<uint32_t>(libdeflate_crc32(0, text.data(), text.size()));
        std::unique_ptr<libdeflate_compressor, compressor_releaser> compressor(libdeflate_alloc_compressor(6));
        if (!compressor) return;
        // Room for the empty stored block a continuable stream ends with.
        const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), text.size()) + 8;
        if (!into) {
            out.resize(bound);
            into = out.data();
            capacity = bound;
        }
        if (capacity < bound) return;
        const size_t written = libdeflate_deflate_compress(compressor.get(), text.data(), text.size(), into, capacity - 8);
        if (written == 0) return;
        packed = last ? std::optional<size_t>(written) : make_continuable(into, written, text.size());
    }
};

// The text as one raw DEFLATE stream in `into`, deflated in pieces on up to `threads` threads: each piece is
// libdeflate's own stream of it (whole-buffer, so it cannot go on from the piece before; that costs the first
// few hundred bytes of each piece a reference back), all but the last then made continuable, which takes a
// pass of zlib's inflate over the piece's stream; the pieces before the last are a little shorter for it.
// Nothing when it does not work out (memory, no stream boundary found): the caller deflates in one call.
std::optional<deflated> deflate_in_pieces(std::string_view text, unsigned char* into, size_t capacity, unsigned threads) {
    if (threads < 2) return std::nullopt;
    // The last piece needs no inflate pass: give it this much more text than the others.
    constexpr double last_share = 1.15;
    const double unit = static_cast<double>(text.size()) / (threads - 1 + last_share);
    std::vector<piece_job> jobs(threads);
    size_t at = 0;
    for (unsigned i = 0; i < threads; ++i) {
        const size_t length = i + 1 == threads ? text.size() - at : static_cast<size_t>(unit);
        jobs[i].text = text.substr(at, length);
        jobs[i].last = i + 1 == threads;
        at += length;
    }
    jobs[0].into = into;
    jobs[0].capacity = capacity;
    std::vector<std::thread> running;
    try {
        for (unsigned i = 1; i < threads; ++i) running.emplace_back([&job = jobs[i]] { job.run(); });
    } catch (const std::system_error&) {
        // Fewer threads than pieces: the rest run here, one after another.
    }
    jobs[0].run();
    for (size_t i = running.size() + 1; i < threads; ++i) jobs[i].run();
    for (auto& thread : running) thread.join();

    deflated whole{0, 0};
    for (auto& job : jobs) {
        if (!job.packed) return std::nullopt;
        if (&job != &jobs[0]) {
            if (*job.packed > capacity - whole.packed) return std::nullopt;
            std::memcpy(into + whole.packed, job.out.data(), *job.packed);
        }
        whole.packed += *job.packed;
        whole.crc = &job == &jobs[0] ? job.crc
                                     : static_cast<uint32_t>(crc32_combine(whole.crc, job.crc, static_cast<z_off_t>(job.text.size())));
    }
    return whole;
}

}  // namespace

bool looks_like_archive(std::string_view bytes) {
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

// Written directly rather than through libzip, so the whole text is deflated in one call of libdeflate
// (several times faster than zlib's streaming) into the buffer that becomes the file. The layout is what
// libzip wrote before: local header, data, one central directory entry (Unix, mode 0600), end record.
// The zip around an entry whose `packed` bytes of DEFLATE data (of `size` bytes of text, CRC `crc`) lie in
// `bytes` after room for the local header, with room after them for the central directory and end record.
static std::string framed(std::string bytes, size_t packed, uint32_t crc, size_t size, std::time_t saved_at) {
    constexpr size_t local_size = 30 + 12, central_size = 46 + 12, end_size = 22;
    const auto [dos_time, dos_date] = dos_time_of(saved_at);
    const auto size32 = static_cast<uint32_t>(size);
    const auto packed32 = static_cast<uint32_t>(packed);

    char* local = bytes.data();
    put32(local, 0x04034b50);
    put_entry_fields(local + 4, dos_time, dos_date, crc, packed32, size32);
    std::copy_n(project_entry_name, 12, local + 30);

    const size_t central_at = local_size + packed;
    char* central = bytes.data() + central_at;
    put32(central, 0x02014b50);
    put16(central + 4, (3u << 8) | 20u);  // made by: Unix, zip 2.0
    put_entry_fields(central + 6, dos_time, dos_date, crc, packed32, size32);
    put16(central + 32, 0);  // comment length
    put16(central + 34, 0);  // disk
    put16(central + 36, 0);  // internal attributes
    put32(central + 38, 0100600u << 16);  // a regular file, rw-------
    put32(central + 42, 0);  // the local header's offset
    std::copy_n(project_entry_name, 12, central + 46);

    char* end = central + central_size;
    put32(end, 0x06054b50);
    put16(end + 4, 0);
    put16(end + 6, 0);
    put16(end + 8, 1);
    put16(end + 10, 1);
    put32(end + 12, static_cast<uint32_t>(central_size));
    put32(end + 16, static_cast<uint32_t>(central_at));
    put16(end + 20, 0);
    bytes.resize(central_at + central_size + end_size);
    return bytes;
}

result<std::string> write_project_archive(std::string_view json, std::time_t saved_at, unsigned threads) {
    static_assert(std::char_traits<char>::length(project_entry_name) == 12);
    constexpr size_t local_size = 30 + 12, central_size = 46 + 12, end_size = 22;
    // No zip64: the page cannot hold a text near 4 GB anyway.
    if (json.size() >= 0xffffffffu) return fail("cannot pack the project: it is larger than 4 GB");
    std::unique_ptr<libdeflate_compressor, compressor_releaser> compressor(libdeflate_alloc_compressor(6));
    if (!compressor) return fail("cannot pack the project: not enough memory");
    const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), json.size());

    std::string bytes;
    // Pieces add a stored block's 5 bytes each and lose little: room for a few more.
    bytes.resize(local_size + bound + 64 + central_size + end_size);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data() + local_size);
    // A large text is deflated on every core (up to four), so that the save takes less than one deflate.
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    auto pieces = json.size() >= piece_threshold ? deflate_in_pieces(json, data, bound + 64, threads) : std::nullopt;
    size_t packed = pieces ? pieces->packed : libdeflate_deflate_compress(compressor.get(), json.data(), json.size(), data, bound);
    if (packed == 0 || packed >= 0xffffffffu - local_size) return fail("cannot pack the project: it does not compress");
    const uint32_t crc = pieces ? pieces->crc : static_cast<uint32_t>(libdeflate_crc32(0, json.data(), json.size()));
    return framed(std::move(bytes), packed, crc, json.size(), saved_at);
}

struct archive_in_pieces::state {
    std::mutex mutex;
    std::condition_variable work_ready, job_done;
    std::deque<piece_job*> queue;
    std::vector<std::unique_ptr<piece_job>> jobs;
    std::vector<std::thread> workers;
    size_t running = 0;  // jobs taken and not done yet
    bool closing = false;

    // A worker takes queued jobs until closing; a helper (finish()) until none is queued.
    void work(bool helper) {
        std::unique_lock lock(mutex);
        while (true) {
            if (!helper) work_ready.wait(lock, [&] { return closing || !queue.empty(); });
            if (closing || queue.empty()) return;
            piece_job* job = queue.front();
            queue.pop_front();
            ++running;
            lock.unlock();
            job->run();
            lock.lock();
            --running;
            job_done.notify_all();
        }
    }
};

archive_in_pieces::archive_in_pieces() : m_state(std::make_unique<state>()) {}

archive_in_pieces::~archive_in_pieces() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
        m_state->queue.clear();
    }
    m_state->work_ready.notify_all();
    for (auto& worker : m_state->workers) worker.join();
}

void archive_in_pieces::add(std::string piece) {
    auto job = std::make_unique<piece_job>();
    job->owned = std::move(piece);
    job->text = job->owned;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->queue.push_back(job.get());
        m_state->jobs.push_back(std::move(job));
    }
    m_state->work_ready.notify_one();
    if (m_state->workers.empty()) {
        // One core is left to whoever sends the text; finish() joins in with its own thread.
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
        try {
            for (unsigned i = 0; i < count; ++i) m_state->workers.emplace_back([this] { m_state->work(false); });
        } catch (const std::system_error&) {
            // No thread to be had: finish() deflates the pieces itself.
        }
    }
}

result<std::string> archive_in_pieces::finish(std::string_view rest, std::time_t saved_at) {
    constexpr size_t local_size = 30 + 12, central_size = 46 + 12, end_size = 22;
    piece_job last;
    last.text = rest;
    last.last = true;
    last.run();
    m_state->work(true);
    std::unique_lock lock(m_state->mutex);
    m_state->job_done.wait(lock, [&] { return m_state->running == 0 && m_state->queue.empty(); });
    size_t size = rest.size(), packed = 0;
    for (auto& job : m_state->jobs) {
        if (!job->packed) return fail("cannot pack the project: not enough memory");
        size += job->text.size();
        packed += *job->packed;
    }
    if (!last.packed) return fail("cannot pack the project: not enough memory");
    packed += *last.packed;
    if (size >= 0xffffffffu) return fail("cannot pack the project: it is larger than 4 GB");
    if (packed >= 0xffffffffu - local_size) return fail("cannot pack the project: it does not compress");
    std::string bytes(local_size + packed + central_size + end_size, '\0');
    size_t at = local_size;
    uint32_t crc = 0;
    bool first = true;
    auto append = [&](const piece_job& job) {
        std::memcpy(bytes.data() + at, job.out.data(), *job.packed);
        at += *job.packed;
        crc = first ? job.crc : static_cast<uint32_t>(crc32_combine(crc, job.crc, static_cast<z_off_t>(job.text.size())));
        first = false;
    };
    for (auto& job : m_state->jobs) append(*job);
    append(last);
    return framed(std::move(bytes), packed, crc, size, saved_at);
}

result<std::string> read_project_entry(std::string_view bytes, size_t limit, size_t padding,
                                       const std::function<std::string(size_t)>& too_large) {
    if (!looks_like_archive(bytes)) return fail("not a zip archive");
    zip_error_t error;
    zip_error_init(&error);
    source_ptr source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) return fail("damaged archive: " + describe(&error));
    archive_ptr archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        std::string message = "damaged archive: " + describe(&error);
        zip_error_fini(&error);
        return fail(message);
    }
    source.release();  // owned by the archive now

    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive.get(), project_entry_name, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
        return fail(std::string("the archive holds no \"") + project_entry_name + "\"");
    if (info.size > limit) return fail(too_large ? too_large(limit) : "damaged archive: the entry is too large");
    const auto recorded = static_cast<size_t>(info.size);
    const std::string outgrown = "damaged archive: " + std::string(project_entry_name) + " holds more than its recorded " +
                                 std::to_string(recorded) + " bytes";
    const bool deflated = (info.valid & ZIP_STAT_COMP_METHOD) && info.comp_method == ZIP_CM_DEFLATE &&
                          (info.valid & ZIP_STAT_COMP_SIZE) && (info.valid & ZIP_STAT_CRC) &&
                          info.comp_size <= bytes.size();
    std::string text;
    // Room as recorded, with the padding a parser may read past the end.
    text.reserve(recorded + padding);

    if (deflated) {
        // The raw DEFLATE stream, inflated in one call into a buffer of exactly the recorded size: an entry
        // that outgrows it is refused when the output reaches its end, never written past it.
        const auto packed = static_cast<size_t>(info.comp_size);
        std::string_view stream = packed_data_of(bytes, project_entry_name, packed);
        std::unique_ptr<char[]> copy;
        if (stream.empty()) {
            std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> raw(
                zip_fopen_index(archive.get(), info.index, ZIP_FL_COMPRESSED), zip_fclose);
            if (!raw) return fail("damaged archive: " + describe(archive.get()));
            copy.reset(new char[std::max<size_t>(packed, 1)]);
            size_t have = 0;
            while (have < packed) {
                zip_int64_t got = zip_fread(raw.get(), copy.get() + have, packed - have);
                if (got < 0) return fail("damaged archive: " + describe(zip_file_get_error(raw.get())));
                if (got == 0) break;
                have += static_cast<size_t>(got);
            }
            if (have != packed) return fail("damaged archive: the entry is shorter than recorded");
            stream = std::string_view(copy.get(), packed);
        }
        std::unique_ptr<libdeflate_decompressor, decompressor_releaser> decompressor(libdeflate_alloc_decompressor());
        if (!decompressor) return fail("damaged archive: not enough memory to inflate");
        text.resize(recorded);
        size_t produced = 0;
        switch (libdeflate_deflate_decompress(decompressor.get(), stream.data(), packed, text.data(), recorded, &produced)) {
            case LIBDEFLATE_SUCCESS:
                break;
            case LIBDEFLATE_INSUFFICIENT_SPACE:
                return fail(outgrown);
            default:
                return fail("damaged archive: " + describe_code(ZIP_ER_COMPRESSED_DATA));
        }
        if (produced != recorded) return fail("damaged archive: the entry is shorter than recorded");
        if (libdeflate_crc32(0, text.data(), text.size()) != info.crc)
            return fail("damaged archive: " + describe_code(ZIP_ER_CRC));
        return text;
    }

    // Stored entries and other methods: libzip's streaming reader, its output checked as it comes.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(zip_fopen_index(archive.get(), info.index, 0), zip_fclose);
    if (!entry) return fail("damaged archive: " + describe(archive.get()));
    std::unique_ptr<char[]> buffer(new char[size_t{1} << 20]);
    for (;;) {
        zip_int64_t got = zip_fread(entry.get(), buffer.get(), size_t{1} << 20);
        if (got < 0) return fail("damaged archive: " + describe(zip_file_get_error(entry.get())));
        if (got == 0) break;
        if (text.size() + static_cast<size_t>(got) > recorded) return fail(outgrown);
        text.append(buffer.get(), static_cast<size_t>(got));
    }
    if (text.size() != recorded) return fail("damaged archive: the entry is shorter than recorded");
    return text;
}

result<std::string> read_project_archive(std::string_view bytes) {
    return read_project_entry(bytes, size_t{1} << 31, 0, {});
}

std::string describe_zip_error(zip_error* error) {
    std::string text = zip_error_strerror(error);
    if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
        !std::isupper(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace rq::core
