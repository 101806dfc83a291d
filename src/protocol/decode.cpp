// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decode.h"

#include "telegram_bytes.h"

namespace ostrel {

namespace {

constexpr std::int32_t LastRecord = TelegramSlots - 1;

// Goes on from the record chosen last; stops at the last record without
// looking at its flag, also when the search starts there.
Telegram& ChooseRecord(Declarations& state)
{
    while (state.TelegramIndex < LastRecord && !state.Telegrams[state.TelegramIndex].Treated)
        ++state.TelegramIndex;
    return state.Telegrams[state.TelegramIndex];
}

bool ForThisStation(const Declarations& state, const Telegram& t)
{
    return !state.OwnAddressFailed && t.Dest == state.OwnAddress;
}

}  // namespace

void DecodeTelegrams(Declarations& state)
{
    state.TelegramIndex = 0;
    for (std::string& slot : state.TelegramStrings) {
        if (slot[MarkPosition] != UntreatedMark)
            continue;
        Telegram& t = ChooseRecord(state);
        static_cast<TelegramBytes&>(t) = ReadTelegramBytes(slot);
        t.ChecksumOk = wire::ChecksumHolds(WireBytes(t));
        t.ForMe = ForThisStation(state, t);
        t.Treated = !t.ForMe;
        slot[MarkPosition] = TreatedMark;
    }
}

}  // namespace ostrel
