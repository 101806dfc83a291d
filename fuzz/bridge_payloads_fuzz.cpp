// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What ostrel-bridge reads from the broker and from its settings file, on
// arbitrary bytes: a command for the gateway, a telegram for an operator
// end, a state, an outcome, and ostrel-bridge.conf. An answer always, the
// same twice; what is accepted is within its ranges and reads back as it
// was written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "options.h"
#include "payloads.h"

namespace {

using namespace ostrel;
using namespace ostrel::bridge;

void Require(bool holds, const char* what) { fuzz::Require(holds, "bridge_payloads", what); }

void CheckCommand(std::string_view payload)
{
    const auto r = ParseCommandRequest(payload);
    const auto again = ParseCommandRequest(payload);
    Require(r.Ok() == again.Ok() && (r.Ok() || r.Error() == again.Error()), "the same command reads otherwise");
    if (!r) {
        Require(!r.Error().empty(), "a refusal without a reason");
        return;
    }
    Require(payload.size() <= MaximumCommandSize, "a command longer than the limit taken");
    Require(!r.Value().Wait || (*r.Value().Wait >= 0 && *r.Value().Wait <= MaximumWait), "a wait out of range");
    Require(wire::ChecksumHolds(r.Value().Telegram()), "a command's telegram with a wrong checksum");
    const auto back = ParseCommandRequest(CommandMessage(r.Value().Telegram()));
    Require(back && back.Value().Telegram() == r.Value().Telegram(), "a command does not read back");
}

void CheckTelegram(std::string_view payload)
{
    const auto t = ReadTelegramMessage(payload);
    if (!t)
        return;
    Require(t.Value().Bytes[0] == wire::StartByte, "a telegram without its start byte");
    const auto back = ReadTelegramMessage(TelegramMessage(1, {}, t.Value().Direction, t.Value().Bytes));
    Require(back && back.Value().Bytes == t.Value().Bytes && back.Value().Direction == t.Value().Direction,
            "a telegram does not read back");
}

void CheckSettings(std::string_view text)
{
    Options o;
    Options again;
    const auto applied = ApplySettings(o, text, "conf");
    const auto twice = ApplySettings(again, text, "conf");
    Require(applied.Ok() == twice.Ok() && (applied.Ok() || applied.Error() == twice.Error()),
            "the same settings read otherwise");
    Require(applied || applied.Error().starts_with("conf line "), "a refusal names no line");
    Require(o.Qos <= 2 && o.Queue >= 1 && o.AnswerTime > 0, "a setting out of its range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckCommand(bytes);
    CheckTelegram(bytes);
    const StateSummary state = ReadState(bytes);
    Require(!state.Text.empty(), "a state without words");
    const auto outcome = ReadOutcome(bytes);
    Require(!outcome || !outcome.Value().Text.empty(), "an outcome without words");
    CheckSettings(bytes);
    return 0;
}
