// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "send.h"

#include <string>

#include "telegram.h"

namespace ostrel {

namespace {

bool SourceIsByte(const Declarations& state)
{
    return !state.OwnAddressFailed && state.OwnAddress >= 0 && state.OwnAddress <= 255;
}

}  // namespace

SendResult SendTelegram(Declarations& state, SerialComponent& serial)
{
    TelegramBytes& tx = state.TxTelegram;
    // Set before the source is checked, so a refused send still leaves Chk as the start byte XOR
    // the destination: 0x54 for destination 0x01.
    tx.Chk = wire::StartByte ^ tx.Dest;
    if (!SourceIsByte(state))
        return {SendResult::Outcome::SourceRefused, {}};

    // The range check above keeps this cast from cutting the address.
    tx.Source = static_cast<std::uint8_t>(state.OwnAddress);
    const wire::Bytes telegram = wire::MakeTelegram(tx.Dest, tx.Source, tx.Cmd, tx.Data());
    // Stored in the shared state before the write, so it stays there even when the port fails.
    tx.Chk = telegram[wire::ChkOffset];
    const std::string text(telegram.begin(), telegram.end());
    SerialStatus status = serial.SetOutput(text);
    if (!status.Ok())
        return {SendResult::Outcome::PortFailed, std::move(status)};
    return {};
}

}  // namespace ostrel
