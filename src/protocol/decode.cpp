#include "decode.h"

#include "telegram.h"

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

void CopyBytes(const std::string& slot, Telegram& t)
{
    const auto byte = [&](int i) { return static_cast<std::uint8_t>(slot[i]); };
    t.Dest = byte(0);
    t.Source = byte(1);
    t.Cmd = byte(2);
    t.Db1 = byte(3);
    t.Db2 = byte(4);
    t.Db3 = byte(5);
    t.Db4 = byte(6);
    t.Chk = byte(7);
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
        if (slot[MarkPosition] != Untreated)
            continue;
        Telegram& t = ChooseRecord(state);
        CopyBytes(slot, t);
        t.ChecksumOk =
            wire::Checksum({wire::StartByte, t.Dest, t.Source, t.Cmd, t.Db1, t.Db2, t.Db3, t.Db4, 0}) == t.Chk;
        t.ForMe = ForThisStation(state, t);
        t.Treated = !t.ForMe;
        slot[MarkPosition] = TreatedMark;
    }
}

}  // namespace ostrel
