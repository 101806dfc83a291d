// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <vector>

#include "decode.h"
#include "fake_serial.h"
#include "receive.h"
#include "telegram_text.h"

namespace ostrel {
namespace {

using testing::Bytes;
using testing::FakeSerial;
using testing::WireString;

// Checks how ReceiveBytes takes serial bytes into a ring and cuts nine-byte telegrams out of it
// into slots. Tests put bytes into a fake port, run a pass, and look at the slots still marked
// untreated, at the ring's counters and at what is left in the port. A filled slot holds the eight
// bytes after the start byte and then the mark. Framing stops while fewer than nine bytes are
// unread or while no slot is free, so a test with more telegrams than slots must call
// DecodeTelegrams between passes.
std::vector<std::string> UntreatedSlots(const Declarations& state)
{
    std::vector<std::string> out;
    for (const auto& slot : state.TelegramStrings)
        if (slot[MarkPosition] == UntreatedMark)
            out.push_back(slot);
    return out;
}

class Framing : public ::testing::Test {
protected:
    Framing() { SetStartValues(state); }

    // Adds to what the port still holds and runs one pass. Bytes an earlier pass left behind stay
    // in front, so an empty string means one more pass over the leftovers.
    void Receive(const std::string& bytes)
    {
        serial.Pending += bytes;
        ReceiveBytes(state, serial, [this] { ++pumps; });
    }

    Declarations state;
    FakeSerial serial;
    int pumps = 0;
};

TEST_F(Framing, DropsNoiseBeforeAStartByteAndFillsOneSlot)
{
    // Ten bytes: the noise byte is dropped, and the other nine are a telegram that leaves the ring
    // empty.
    Receive(Bytes({0xAA, 0x55, 0x04, 0x01, 0x10, 0, 0, 0, 0, 0x40}));
    EXPECT_EQ(UntreatedSlots(state), std::vector<std::string>{Bytes({0x04, 0x01, 0x10, 0, 0, 0, 0, 0x40}) + "U"});
    EXPECT_EQ(state.StringIndex, 0);
    EXPECT_EQ(state.RxAvail, 0);
    EXPECT_EQ(pumps, 1);
}

// Each dropped byte is heard of with the slot the telegram after it goes
// to, so that noise can be told in its place between telegrams.
TEST_F(Framing, TellsEachDroppedByteWithTheSlotOfTheTelegramAfterIt)
{
    // 22 bytes in all: two dropped, nine framed, one dropped, nine framed, and one left over.
    serial.Pending = Bytes({0xAA, 0xBB}) + WireString(4, 1, 0x10, {0, 0, 0, 0}) + Bytes({0xCC})
        + WireString(4, 1, 0x11, {0, 0, 0, 0}) + Bytes({0xDD});
    std::vector<std::pair<int, std::int32_t>> dropped;
    // The callback reads StringIndex at the moment of the drop. For 0xCC it must already have
    // moved on to 1, although slot 0 was the last one filled.
    ReceiveBytes(
        state, serial, [] {}, [&](std::uint8_t b) { dropped.emplace_back(b, state.StringIndex); });
    EXPECT_EQ(dropped, (std::vector<std::pair<int, std::int32_t>>{{0xAA, 0}, {0xBB, 0}, {0xCC, 1}}));
    EXPECT_EQ(UntreatedSlots(state).size(), 2u);
    EXPECT_EQ(state.RxAvail, 1) << "a byte short of nine waits, not dropped";
}

TEST_F(Framing, SplitTelegramIsFramedOnceAllNineBytesAreIn)
{
    const std::string t = WireString(4, 1, 0x10, {0, 0, 0, 0});
    // Five bytes include the start byte but are no telegram yet. They must stay in the ring for
    // the other four to complete them.
    Receive(t.substr(0, 5));
    EXPECT_EQ(state.RxAvail, 5);
    EXPECT_TRUE(UntreatedSlots(state).empty());
    Receive(t.substr(5));
    EXPECT_EQ(UntreatedSlots(state), std::vector<std::string>{t.substr(1) + "U"});
}

TEST_F(Framing, FewerThanNineBytesWaitInTheRing)
{
    Receive(WireString(4, 1, 0x10, {0, 0, 0, 0}).substr(0, 8));
    for (int pass = 0; pass < 3; ++pass)
        Receive("");
    EXPECT_EQ(state.RxAvail, 8);
    EXPECT_TRUE(UntreatedSlots(state).empty());
    EXPECT_EQ(pumps, 1) << "an idle pass does not pump";
}

TEST_F(Framing, StartByteInsideATelegramStartsNothing)
{
    // With start bytes all through the addresses and data, only the first may count. A search that
    // began again inside the telegram would lose its place.
    const std::string t = WireString(0x55, 0x55, 0x55, {0x55, 0x55, 0x55, 0x55});
    Receive(t);
    EXPECT_EQ(UntreatedSlots(state), std::vector<std::string>{t.substr(1) + "U"});
}

TEST_F(Framing, StrayStartByteTakesTheWrongNineBytes)
{
    // Framing goes by the start byte and the count of nine alone, so the slot begins with 0x55 and
    // lacks the checksum.
    const std::string t = WireString(4, 1, 0x10, {0, 0, 0, 0});
    Receive(Bytes({0x55}) + t);
    // The stray byte starts a telegram of the real start byte and the seven
    // bytes after it.
    EXPECT_EQ(UntreatedSlots(state), std::vector<std::string>{t.substr(0, 8) + "U"});
    EXPECT_EQ(state.RxAvail, 1) << "the telegram's checksum waits for more bytes";
}

TEST_F(Framing, ExactlyTheRingsSizeCountsAs255Unread)
{
    // 255 noise bytes fill the ring: equal indices must count as full.
    Receive(std::string(255, '\x01'));
    // Noise is dropped one byte at a time while at least nine are unread, so 247 go and eight
    // stay.
    EXPECT_EQ(state.RxWrite, 255);
    EXPECT_EQ(state.RxAvail, 8);
    EXPECT_EQ(state.RxRead, 247);

    // After wrapping, 255 more make the two indices equal again.
    Receive(std::string(247, '\x02'));
    // The write index goes on from 255 by 247 and wraps to 247, where the read index already
    // stands. Dropping 247 of the 255 unread bytes then takes the read index round to 239 (247 +
    // 247 - 255).
    EXPECT_EQ(state.RxWrite, state.RxRead + 8);
    EXPECT_EQ(state.RxRead, 239) << "the full ring was framed, not taken as empty";
    EXPECT_EQ(state.RxAvail, 8);
    // The eight noise bytes still waiting are dropped first, then the telegram is framed whole.
    Receive(WireString(4, 1, 0x11, {1, 2, 3, 4}));
    EXPECT_EQ(UntreatedSlots(state), std::vector<std::string>{WireString(4, 1, 0x11, {1, 2, 3, 4}).substr(1) + "U"});
}

TEST_F(Framing, TakesNoMoreBytesThanTheRingHasFree)
{
    serial.Pending = std::string(1000, '\x01');
    ReceiveBytes(state, serial, [] {});
    // The first pass fills the empty ring with 255 bytes. Eight of them stay unread, so the second
    // pass has room for 247 only.
    EXPECT_EQ(serial.Pending.size(), 1000u - 255u);
    EXPECT_EQ(state.RxAvail, 8);
    ReceiveBytes(state, serial, [] {});
    EXPECT_EQ(serial.InputLen, 255 - 8);
    EXPECT_EQ(serial.Pending.size(), 1000u - 255u - 247u);
}

TEST_F(Framing, PausesWhileEverySlotWaitsForTheDecoder)
{
    std::string burst;
    // 30 telegrams make 270 bytes, 15 more than the ring holds. The last data byte carries the
    // telegram's number and lies at index 6 of its slot.
    for (int i = 0; i < 30; ++i)
        burst += WireString(1, 4, 0x20, {0, 0, 0, static_cast<std::uint8_t>(i)});
    Receive(burst);
    const auto slots = UntreatedSlots(state);
    ASSERT_EQ(slots.size(), 21u);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(static_cast<unsigned char>(slots[i][6]), i) << "slot " << i << " kept its telegram";
    // The 21 framed telegrams used 189 bytes; the other 66 must wait unread rather than overwrite
    // a slot.
    EXPECT_EQ(state.RxAvail, 255 - 21 * 9);
    EXPECT_EQ(serial.Pending, burst.substr(255));

    // Decoding frees the slots. The 66 waiting bytes and the 15 still in the port then make
    // exactly nine telegrams, numbered 21 to 29.
    DecodeTelegrams(state);
    Receive("");
    const auto rest = UntreatedSlots(state);
    ASSERT_EQ(rest.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<unsigned char>(rest[i][6]), 21 + i);
}

TEST_F(Framing, ReadsNothingWhilePortClosedDuringThePump)
{
    serial.Pending = WireString(4, 1, 0x10, {0, 0, 0, 0});
    // The pump closes the port while nine bytes are pending; none of them may be taken after that.
    ReceiveBytes(state, serial, [this] { serial.Open = false; });
    EXPECT_EQ(state.RxAvail, 0);
    EXPECT_TRUE(UntreatedSlots(state).empty());
}

// The burst's numbers of the records waiting to be shown, which are then
// marked shown.
void TakeBurstRecords(Declarations& state, std::vector<int>& seen)
{
    for (auto& record : state.Telegrams) {
        if (record.Treated)
            continue;
        EXPECT_TRUE(record.ChecksumOk);
        EXPECT_EQ(record.Db1, 0x55);
        // Puts the number together from its two bytes: 1000 was sent as 3 and 232, and 3 * 256 +
        // 232 is 1000.
        seen.push_back(record.Db2 << 8 | record.Db3);
        // Without this a record that stays in the table would be counted again on the next pass.
        record.Treated = true;
    }
}

// A burst far larger than the ring, noise between telegrams, arriving in
// one read and handled pass by pass as the loop does.
TEST(FramingBurst, EveryTelegramIsFramedOnceInOrderNoneMixed)
{
    Declarations state;
    SetStartValues(state);
    FakeSerial serial;
    constexpr int Count = 1060;
    for (int i = 0; i < Count; ++i) {
        // The number needs two bytes, as it goes beyond 255. The 0x55 on either side of it looks
        // like a start byte, so framing that slips out of step shows up as wrong records.
        serial.Pending +=
            WireString(1, 4, 0x14, {0x55, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0x55});
        if (i % 2)
            serial.Pending += Bytes({0xAA});
    }
    ASSERT_GE(serial.Pending.size(), 10000u);

    std::vector<int> seen;
    // The limit on passes ends the test if framing stalls. The noise byte after the last telegram
    // stays in the ring, so the loop waits for fewer than nine unread bytes, not for none.
    for (int pass = 0; pass < 10 * Count && (!serial.Pending.empty() || state.RxAvail >= 9); ++pass) {
        ReceiveBytes(state, serial, [] {});
        DecodeTelegrams(state);
        TakeBurstRecords(state, seen);
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(seen[i], i);
}

}  // namespace
}  // namespace ostrel
