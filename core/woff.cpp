/*
 * Converts a WOFF 1.0 font back into the sfnt file it packs. The WOFF header and table directory
 * are checked and read into table entries. Then a new sfnt header and directory are written, and
 * each table is copied as stored or inflated by zlib, appended, and padded to four bytes. The byte
 * readers and writers do not check bounds, so each read is preceded by a size check.
 */
#include "woff.hpp"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace rq::core {
namespace {

uint32_t read32(std::string_view bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

uint16_t read16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}

void put32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

void put16(std::string& out, size_t at, uint16_t value) {
    out[at] = static_cast<char>(value >> 8);
    out[at + 1] = static_cast<char>(value);
}

struct table {
    // The fields in the order of a WOFF directory entry: offset and packed_length locate the
    // stored bytes, and length is the unpacked size.
    uint32_t tag, offset, packed_length, length, checksum;
};

constexpr size_t header_size = 44;
constexpr size_t entry_size = 20;

}  // namespace

result<std::string> sfnt_from_woff(std::string_view woff) {
    // Refuses a file shorter than the fixed header, or one whose first word is not the WOFF
    // signature.
    if (woff.size() < header_size || read32(woff, 0) != 0x774F4646) return fail("not a WOFF font");
    const uint16_t count = read16(woff, 12);
    // A zero table count, or a directory that runs past the end of the file, counts as damage.
    if (count == 0 || woff.size() < header_size + size_t(count) * entry_size) return fail("damaged WOFF font");
    std::vector<table> tables;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = header_size + i * entry_size;
        table t{read32(woff, at), read32(woff, at + 4), read32(woff, at + 8), read32(woff, at + 12),
                read32(woff, at + 16)};
        // Each table must lie inside the file, must not be stored larger than it unpacks, and may
        // unpack to at most 64 MiB, which bounds the allocation below.
        if (size_t(t.offset) + t.packed_length > woff.size() || t.packed_length > t.length ||
            t.length > (64u << 20))
            return fail("damaged WOFF font");
        tables.push_back(t);
    }

    // The sfnt header: the table count with its binary-search fields, then a record per table.
    std::string out(12 + size_t(count) * 16, '\0');
    // The sfnt version is copied from the flavour word of the WOFF header.
    put32(out, 0, read32(woff, 4));
    put16(out, 4, count);
    // power is the largest power of two not above count. Example: 11 tables give power 8 and log
    // 3, so searchRange is 128 and rangeShift is 176 − 128 = 48.
    uint16_t power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    put16(out, 6, static_cast<uint16_t>(power * 16));
    put16(out, 8, log);
    put16(out, 10, static_cast<uint16_t>(count * 16 - power * 16));
    for (size_t i = 0; i < tables.size(); ++i) {
        const table& t = tables[i];
        const size_t record = 12 + i * 16;
        put32(out, record, t.tag);
        put32(out, record + 4, t.checksum);
        // The table starts where the output ends now; earlier tables are already padded, so every
        // offset is a multiple of four.
        put32(out, record + 8, static_cast<uint32_t>(out.size()));
        put32(out, record + 12, t.length);
        const std::string_view packed = woff.substr(t.offset, t.packed_length);
        // Equal lengths mean the table was stored uncompressed.
        if (t.packed_length == t.length) {
            out += packed;
        } else {
            std::string data(t.length, '\0');
            uLongf size = t.length;
            // Inflating must succeed and give exactly the declared length; anything else is
            // damage.
            if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                           packed.size()) != Z_OK ||
                size != t.length)
                return fail("damaged WOFF font");
            out += data;
        }
        out.append((4 - out.size() % 4) % 4, '\0');  // tables start on four-byte boundaries
    }
    return out;
}

}  // namespace rq::core
