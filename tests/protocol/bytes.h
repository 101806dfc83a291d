/*
 * Turns a list of integers into a string of raw bytes, zeros included.
 */
#pragma once

#include <initializer_list>
#include <string>

namespace ostrel::testing {

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

}  // namespace ostrel::testing
