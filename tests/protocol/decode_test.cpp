// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "decode.h"
#include "telegram_text.h"

namespace ostrel {
namespace {

using testing::Bytes;

// Each test starts from the start values with station address 4, so ForFour is addressed to this
// station and ForNine is foreign.
class Decoding : public ::testing::Test {
protected:
    Decoding()
    {
        SetStartValues(state);
        state.OwnAddress = 4;
    }

    // A slot holds the eight bytes after the start byte and then a mark: U is waiting for the
    // decoder, T is treated.
    void Frame(int slot, const std::string& eightBytes) { state.TelegramStrings[slot] = eightBytes + "U"; }

    Declarations state;
};

// The checksum is the XOR of the bytes before it, the unstored start byte 0x55 included:
// 55^04^01^10 = 40 here, and 55^09^01^10 = 4D for ForNine.
const std::string ForFour = Bytes({0x04, 0x01, 0x10, 0, 0, 0, 0, 0x40});
const std::string ForFourBadSum = Bytes({0x04, 0x01, 0x10, 0, 0, 0, 0, 0x41});
const std::string ForNine = Bytes({0x09, 0x01, 0x10, 0, 0, 0, 0, 0x4D});

TEST_F(Decoding, FlagsChecksumAndAddressee)
{
    struct Case {
        std::string Bytes;
        bool ChecksumOk, ForMe;
    };
    // A wrong checksum only clears ChecksumOk; the record still waits to be shown. A foreign
    // telegram is decoded too, but its record is Treated at once.
    for (const Case& c : {Case{ForFour, true, true}, Case{ForFourBadSum, false, true}, Case{ForNine, true, false}}) {
        // The cases share one state, so it is reset to make each of them land in record 0 again.
        SetStartValues(state);
        state.OwnAddress = 4;
        Frame(0, c.Bytes);
        DecodeTelegrams(state);
        const Telegram& t = state.Telegrams[0];
        EXPECT_EQ(t.Dest, static_cast<unsigned char>(c.Bytes[0]));
        EXPECT_EQ(t.Source, 1);
        EXPECT_EQ(t.Cmd, 0x10);
        EXPECT_EQ(t.Chk, static_cast<unsigned char>(c.Bytes[7]));
        EXPECT_EQ(t.ChecksumOk, c.ChecksumOk);
        EXPECT_EQ(t.ForMe, c.ForMe);
        EXPECT_EQ(t.Treated, !c.ForMe);
        EXPECT_EQ(state.TelegramStrings[0], c.Bytes + "T");
    }
}

TEST_F(Decoding, ForeignRecordIsReusedByTheNextSlot)
{
    // The foreign telegram leaves record 0 Treated and therefore free, so slot 1 overwrites it and
    // the index stays 0.
    Frame(0, ForNine);
    Frame(1, ForFour);
    DecodeTelegrams(state);
    EXPECT_TRUE(state.Telegrams[0].ForMe);
    EXPECT_EQ(state.Telegrams[0].Dest, 4);
    EXPECT_EQ(state.TelegramIndex, 0);
}

TEST_F(Decoding, TwoForThisStationTakeTwoRecordsInSlotOrder)
{
    // The bad checksum sits in the lower slot, so finding it in record 0 shows that slots are
    // taken in order.
    Frame(3, ForFourBadSum);
    Frame(7, ForFour);
    DecodeTelegrams(state);
    EXPECT_FALSE(state.Telegrams[0].Treated);
    EXPECT_FALSE(state.Telegrams[0].ChecksumOk);
    EXPECT_FALSE(state.Telegrams[1].Treated);
    EXPECT_TRUE(state.Telegrams[1].ChecksumOk);
    EXPECT_EQ(state.TelegramIndex, 1);
}

TEST_F(Decoding, SearchGoesOnFromTheRecordChosenLast)
{
    // Slot 0 takes record 0. The search for slot 1 then passes 0 and 1, both waiting, and ends at
    // 2.
    state.Telegrams[1].Treated = false;  // still waiting to be shown
    Frame(0, ForFour);
    Frame(1, ForFourBadSum);
    DecodeTelegrams(state);
    EXPECT_TRUE(state.Telegrams[0].ChecksumOk);
    EXPECT_FALSE(state.Telegrams[2].ChecksumOk);
    EXPECT_EQ(state.TelegramIndex, 2);
}

TEST_F(Decoding, LastRecordIsOverwrittenWhenAllOthersWait)
{
    for (int r = 0; r < 20; ++r)
        state.Telegrams[r].Treated = false;
    // With record 20 waiting as well, no record is free. The search still stops at the last one,
    // whose unshown telegram is lost.
    state.Telegrams[20].Treated = false;
    Frame(0, ForFourBadSum);
    DecodeTelegrams(state);
    EXPECT_EQ(state.TelegramIndex, 20);
    EXPECT_FALSE(state.Telegrams[20].ChecksumOk);
}

TEST_F(Decoding, SearchStartingAtTheLastRecordStaysThere)
{
    for (auto& record : state.Telegrams)
        record.Treated = false;
    // The first telegram moves the index to 20. The second search begins there and does not wrap
    // round to record 0.
    Frame(0, ForFour);
    Frame(1, ForFourBadSum);
    DecodeTelegrams(state);
    EXPECT_EQ(state.TelegramIndex, 20);
    EXPECT_FALSE(state.Telegrams[20].ChecksumOk) << "the second slot overwrote the last record again";
}

TEST_F(Decoding, OwnAddressOutsideAByteMakesEveryTelegramForeign)
{
    // Narrowed to a byte, 260 and -252 would both become 4 and match Dest, so the comparison must
    // use the full integer.
    for (std::int32_t own : {260, -252}) {  // both equal 4 modulo 256
        SetStartValues(state);
        state.OwnAddress = own;
        Frame(0, ForFour);
        DecodeTelegrams(state);
        EXPECT_FALSE(state.Telegrams[0].ForMe) << own;
        EXPECT_TRUE(state.Telegrams[0].Treated) << own;
    }
}

TEST_F(Decoding, LeavesTreatedStringsAlone)
{
    // The T mark makes the decoder skip the slot, so record 0 keeps its start values.
    state.TelegramStrings[0] = ForFour + "T";
    DecodeTelegrams(state);
    EXPECT_EQ(state.Telegrams[0].Dest, 0);
    EXPECT_TRUE(state.Telegrams[0].Treated);
}

}  // namespace
}  // namespace ostrel
