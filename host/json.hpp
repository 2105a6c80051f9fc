#pragma once
// JSON for the IPC: writing answers, and reading the small argument objects of calls.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace rq::json {

std::string quote(std::string_view text);
std::string string_array(const std::vector<std::string>& items);

// The argument object of one call. An empty body counts as {}.
class arguments {
public:
    static result<arguments> parse(std::string_view body);
    ~arguments();
    arguments(arguments&&) noexcept;

    // A present field of the wrong type is an error, as is a missing required one.
    result<std::string> required_string(const char* name) const;
    result<std::optional<std::string>> optional_string(const char* name) const;
    result<bool> optional_bool(const char* name, bool fallback) const;
    result<bool> required_bool(const char* name) const;

    struct filter {
        std::string name;
        std::vector<std::string> extensions;
    };
    // `filters`: [{"name": string, "extensions": [string]}], absent meaning none.
    result<std::vector<filter>> filters() const;

private:
    struct state;
    explicit arguments(std::unique_ptr<state> s);
    std::unique_ptr<state> m_state;
};

}  // namespace rq::json
