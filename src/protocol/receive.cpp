// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receive.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "telegram.h"

namespace ostrel {

namespace {

constexpr std::int32_t LastSlot = TelegramSlots - 1;

std::int32_t NextRingIndex(std::int32_t i) { return i >= RingCells ? 1 : i + 1; }

// Byte by byte, each to the cell after the one written last; copied in
// runs up to the ring's end.
void AppendToRing(Declarations& state, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const std::int32_t first = NextRingIndex(state.RxWrite);
        const std::size_t run = std::min(text.size() - done, static_cast<std::size_t>(RingCells - first + 1));
        std::memcpy(&state.RxRing[first], text.data() + done, run);
        state.RxWrite = first + static_cast<std::int32_t>(run) - 1;
        done += run;
    }
    // Equal indices mean a full ring, never an empty one.
    state.RxAvail =
        state.RxWrite > state.RxRead ? state.RxWrite - state.RxRead : RingCells - state.RxRead + state.RxWrite;
}

void TakeWaitingBytes(Declarations& state, SerialComponent& serial, const EventPump& pumpEvents)
{
    do
        pumpEvents();
    while (serial.InBufferCount() < 1 && serial.PortOpen());

    // Taking more than fits would overwrite unread bytes; the rest waits in
    // the component for a later pass.
    const int freeCells = RingCells - state.RxAvail;
    if (freeCells == 0)
        return;
    serial.SetInputLen(freeCells);
    const std::string text = serial.Input();
    if (!text.empty())
        AppendToRing(state, text);
}

// The search stops at the last slot without looking at it; the caller
// finds out from its mark whether that one is free.
bool ChooseSlot(Declarations& state)
{
    state.StringIndex = 0;
    while (state.StringIndex < LastSlot && state.TelegramStrings[state.StringIndex][MarkPosition] == UntreatedMark)
        ++state.StringIndex;
    return state.TelegramStrings[state.StringIndex][MarkPosition] != UntreatedMark;
}

std::uint8_t ReadNextByte(Declarations& state)
{
    state.RxRead = NextRingIndex(state.RxRead);
    --state.RxAvail;
    return state.RxRing[state.RxRead];
}

// Whether the next unread byte starts a telegram; one that does not is
// dropped, and told.
bool StartsTelegram(Declarations& state, const DroppedByte& dropped)
{
    const std::uint8_t candidate = ReadNextByte(state);
    if (candidate == wire::StartByte)
        return true;
    if (dropped)
        dropped(candidate);
    return false;
}

void FrameTelegrams(Declarations& state, const DroppedByte& dropped)
{
    // A dropped byte leaves every mark as it was, so the search for the
    // next candidate would choose the same slot again: it is kept.
    std::optional<bool> chosen;
    while (state.RxAvail >= wire::TelegramLength) {
        if (!chosen)
            chosen = ChooseSlot(state);
        if (!*chosen)
            return;
        if (!StartsTelegram(state, dropped))
            continue;
        chosen.reset();
        // Written in place: appending char by char costs more than the rest
        // of the framing.
        std::string& slot = state.TelegramStrings[state.StringIndex];
        slot.resize(wire::TelegramLength);
        for (int i = 0; i < wire::TelegramLength - 1; ++i)
            slot[i] = static_cast<char>(ReadNextByte(state));
        slot[MarkPosition] = UntreatedMark;
    }
}

}  // namespace

void ReceiveBytes(Declarations& state, SerialComponent& serial, const EventPump& pumpEvents, const DroppedByte& dropped)
{
    if (serial.InBufferCount() >= 1)
        TakeWaitingBytes(state, serial, pumpEvents);
    FrameTelegrams(state, dropped);
}

void ForgetUnreadBytes(Declarations& state)
{
    state.RxRead = state.RxWrite;
    state.RxAvail = 0;
}

}  // namespace ostrel
