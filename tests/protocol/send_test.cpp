// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "fake_serial.h"
#include "send.h"
#include "telegram_text.h"

namespace ostrel {
namespace {

using testing::Bytes;
using testing::FakeSerial;

// One send: the station's own address, the telegram as prepared, and the nine bytes expected on
// the line.
struct SendCase {
    int Own;
    TelegramBytes Tx;  // Source is stale: sending writes OwnAddress there
    std::string Wire;
};

TEST(SendTelegram, WritesNineBytesWithXorChecksumInOneWrite)
{
    // The checksum covers the start byte: the first row gives 55^04^01^10 = 40. In the third row
    // the four equal data bytes cancel out, leaving 55^04^01^90 = C0. Own addresses 0 and 255 are
    // the ends of the range accepted.
    const SendCase cases[] = {
        {1, {4, 0xEE, 0x10, 0, 0, 0, 0, 0}, Bytes({0x55, 0x04, 0x01, 0x10, 0, 0, 0, 0, 0x40})},
        {1, {4, 0xEE, 0xFD, 0, 0, 0, 0, 0}, Bytes({0x55, 0x04, 0x01, 0xFD, 0, 0, 0, 0, 0xAD})},
        {1, {4, 0xEE, 0x90, 0x55, 0x55, 0x55, 0x55, 0}, Bytes({0x55, 0x04, 0x01, 0x90, 0x55, 0x55, 0x55, 0x55, 0xC0})},
        {0, {255, 0xEE, 0, 1, 2, 3, 4, 0}, Bytes({0x55, 0xFF, 0x00, 0x00, 1, 2, 3, 4, 0xAE})},
        {255, {0, 0xEE, 0x80, 0xFF, 0, 0xFF, 0, 0}, Bytes({0x55, 0x00, 0xFF, 0x80, 0xFF, 0, 0xFF, 0, 0x2A})},
    };
    for (const auto& c : cases) {
        Declarations state;
        state.OwnAddress = c.Own;
        state.TxTelegram = c.Tx;
        FakeSerial serial;
        EXPECT_TRUE(SendTelegram(state, serial).Sent());
        ASSERT_EQ(serial.Writes.size(), 1u);
        EXPECT_EQ(serial.Writes[0], c.Wire) << "own " << c.Own << " cmd " << int(c.Tx.Cmd);
        // A checksum that is the XOR of the eight bytes before it brings the XOR of all nine to 0.
        int x = 0;
        for (char b : serial.Writes[0])
            x ^= static_cast<unsigned char>(b);
        EXPECT_EQ(x, 0);
        // Sending also updates TxTelegram, so the stale 0xEE is replaced by the own address and
        // Chk holds what went out.
        EXPECT_EQ(state.TxTelegram.Source, static_cast<unsigned char>(c.Wire[2]));
        EXPECT_EQ(state.TxTelegram.Chk, static_cast<unsigned char>(c.Wire[8]));
    }
}

TEST(SendTelegram, SourceOutsideAByteSendsNothing)
{
    // Cut down to a byte, these would become 0, 255, 44 and 0, which are valid addresses of other
    // stations. The range is therefore checked before narrowing.
    for (int own : {256, -1, 300, 1 << 30}) {
        Declarations state;
        state.OwnAddress = own;
        state.TxTelegram = {4, 0, 0x10, 0, 0, 0, 0, 0};
        FakeSerial serial;
        EXPECT_EQ(SendTelegram(state, serial).Result, SendResult::Outcome::SourceRefused) << own;
        EXPECT_TRUE(serial.Writes.empty()) << own;
    }
}

TEST(SendTelegram, SourceThatGaveNoNumberSendsNothing)
{
    Declarations state;
    // 9 would be a valid source, so only the failure flag can cause the refusal.
    state.OwnAddress = 9;
    state.OwnAddressFailed = true;
    FakeSerial serial;
    EXPECT_EQ(SendTelegram(state, serial).Result, SendResult::Outcome::SourceRefused);
    EXPECT_TRUE(serial.Writes.empty());
}

TEST(SendTelegram, PortFailureIsReportedWithTheComponentsNumber)
{
    Declarations state;
    state.OwnAddress = 1;
    FakeSerial serial;
    // The own address is valid, so the send gets past the source check and fails at the port.
    serial.Open = false;
    const SendResult result = SendTelegram(state, serial);
    EXPECT_EQ(result.Result, SendResult::Outcome::PortFailed);
    EXPECT_EQ(result.Port.Number, PortNotOpen);
}

}  // namespace
}  // namespace ostrel
