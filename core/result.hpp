#pragma once
// A value or an error text; errors are plain messages meant for the user or the log.

#include <string>
#include <utility>
#include <variant>

namespace rq {

struct unit {};

struct failure {
    std::string message;
};

inline failure fail(std::string message) { return failure{std::move(message)}; }

template <class T>
class result {
public:
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(failure error) : m_state(std::in_place_index<1>, std::move(error.message)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const std::string& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, std::string> m_state;
};

}  // namespace rq
