// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ostrel {

// The eight bytes of a telegram after its start byte, in wire order.
struct TelegramBytes {
    std::uint8_t Dest = 0;
    std::uint8_t Source = 0;
    std::uint8_t Cmd = 0;
    std::uint8_t Db1 = 0;
    std::uint8_t Db2 = 0;
    std::uint8_t Db3 = 0;
    std::uint8_t Db4 = 0;
    std::uint8_t Chk = 0;

    std::array<std::uint8_t, 4> Data() const { return {Db1, Db2, Db3, Db4}; }
};

// One decoded telegram: its bytes and what decoding found.
struct Telegram : TelegramBytes {
    bool ChecksumOk = false;
    bool ForMe = false;
    bool Treated = false;
};

inline constexpr int TelegramSlots = 21;  // slots and records 0 to 20
inline constexpr int RingCells = 255;     // cells 1 to 255 of RxRing
inline constexpr char UntreatedMark = 'U';
inline constexpr char TreatedMark = 'T';
inline constexpr int MarkPosition = 8;  // zero-based index of the state mark

// A slot that was never used: eight blanks and the treated mark.
inline std::string BlankTelegramString() { return std::string(8, ' ') + TreatedMark; }

inline std::array<std::string, TelegramSlots> BlankSlots()
{
    std::array<std::string, TelegramSlots> blank;
    blank.fill(BlankTelegramString());
    return blank;
}

// The program's whole shared state. Owned once by the program and handed
// around by reference; tests build their own.
struct Declarations {
    // The telegram about to be sent. Its Source is written from OwnAddress
    // at the moment of sending, so it always holds what went out last.
    TelegramBytes TxTelegram;

    // Nine characters each: the telegram bytes at wire offsets 1 to 8, then
    // the mark 'U' (framed, not decoded) or 'T' (decoded, or never used).
    std::array<std::string, TelegramSlots> TelegramStrings = BlankSlots();
    std::int32_t StringIndex = 0;

    std::array<Telegram, TelegramSlots> Telegrams{};
    std::int32_t TelegramIndex = 0;

    std::array<std::uint8_t, RingCells + 1> RxRing{};
    std::int32_t RxWrite = 0;
    std::int32_t RxRead = 0;
    std::int32_t RxAvail = 0;

    std::int32_t OwnAddress = 0;
    // Set while the Source box holds a text that gives no 32-bit whole
    // number; OwnAddress then does not stand for the box and sends are refused.
    bool OwnAddressFailed = false;

    bool ServiceMode = false;

    std::int32_t ComPort = 0;
    std::string ComSettings;
};

// The start values that Main gives the shared state after the configuration step.
void SetStartValues(Declarations& state);

}  // namespace ostrel
