// libFuzzer target: the Fountain reader must read any bytes (or refuse invalid UTF-8 with a message)
// without crashing or hanging, and what it reads must write and read back. Without backslashes in the
// input, it must read back as the same script: the same blocks, text and attributes, the same
// underlines, and bold and italic on the same characters other than spaces (where they show nothing,
// the writer may move a marker past a space). An escape can make text look like a note or boneyard
// ("/\*", "\[[") that was none, which the writer then keeps as one: that comparison is left out.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "interchange/fountain.hpp"

namespace {

using rq::core::script_block;
using rq::core::text_style;

std::vector<unsigned> marks_per_character(const script_block& block) {
    std::vector<bool> space;
    for (const char c : block.text)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) space.push_back(c == ' ' || c == '\n');
    std::vector<unsigned> marks(space.size(), 0);
    for (const auto& s : block.styles)
        for (size_t k = s.begin; k < s.end && k < marks.size(); ++k) marks[k] |= s.marks;
    for (size_t k = 0; k < marks.size(); ++k)
        if (space[k]) marks[k] &= text_style::underline;
    return marks;
}

bool same(const script_block& a, const script_block& b) {
    script_block x = a, y = b;
    x.styles.clear();
    y.styles.clear();
    return x == y && marks_per_character(a) == marks_per_character(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto script = rq::core::read_fountain(bytes);
    if (!script) {
        if (script.error().empty()) std::abort();
        return 0;
    }
    auto again = rq::core::read_fountain(rq::core::write_fountain(script.value()));
    if (!again) std::abort();
    if (bytes.find('\\') != std::string_view::npos) return 0;
    const auto& a = script.value();
    const auto& b = again.value();
    if (!(a.title == b.title) || a.document.blocks.size() != b.document.blocks.size()) std::abort();
    for (size_t k = 0; k < a.document.blocks.size(); ++k)
        if (!same(a.document.blocks[k], b.document.blocks[k])) std::abort();
    return 0;
}
