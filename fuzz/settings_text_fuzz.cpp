// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The settings text on arbitrary bytes: what it accepts it reads field by
// field as the rules say, and the text it writes of the result reads back to
// the same settings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "settings_text.h"

namespace {

using namespace ostrel;

void Require(bool holds, const char* what) { fuzz::Require(holds, "settings_text", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseSettingsText(text);
    if (!parsed)
        return 0;
    Require(parsed.Value().BaudRate > 0, "baud rate not positive");
    Require(parsed.Value().DataBits >= 5 && parsed.Value().DataBits <= 8, "data bits");
    std::size_t commas = 0;
    for (const char c : text)
        commas += c == ',';
    Require(commas == 3, "accepted a text without exactly four fields");
    const auto again = ParseSettingsText(SettingsText(parsed.Value()));
    Require(again && again.Value() == parsed.Value(), "the written text reads back otherwise");
    return 0;
}
