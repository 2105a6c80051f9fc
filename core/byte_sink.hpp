#pragma once
// Where writers in core put their output: bytes in order, without knowing whether they go to memory or a file.

#include <string>
#include <string_view>

namespace rq::core {

class byte_sink {
public:
    virtual ~byte_sink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Collects everything in memory.
class string_sink final : public byte_sink {
public:
    void write(std::string_view bytes) override { m_bytes.append(bytes); }
    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

}  // namespace rq::core
