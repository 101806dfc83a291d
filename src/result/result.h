// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel {

// Why a step could not be done, in words for whoever reads standard error.
struct Failure {
    std::string Message;
};

// A value, or the failure that stands in its place. Result<> carries no
// value: it tells only whether the step was done.
template <typename T = std::monostate>
class [[nodiscard]] Result {
public:
    Result() requires std::is_same_v<T, std::monostate>
    = default;
    Result(T value) : content_(std::move(value)) { }
    Result(Failure failure) : content_(std::move(failure)) { }

    bool Ok() const { return std::holds_alternative<T>(content_); }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    T& Value() { return *std::get_if<T>(&content_); }
    const T& Value() const { return *std::get_if<T>(&content_); }
    // Only when not Ok().
    const std::string& Error() const { return std::get_if<Failure>(&content_)->Message; }

private:
    std::variant<T, Failure> content_;
};

}  // namespace ostrel
