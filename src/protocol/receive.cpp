#include "receive.h"

#include <string>

#include "telegram.h"

namespace ostrel {

namespace {

constexpr std::int32_t LastSlot = TelegramSlots - 1;

std::int32_t NextRingIndex(std::int32_t i) { return i >= RingCells ? 1 : i + 1; }

void AppendToRing(Declarations& state, const std::string& text)
{
    for (const char c : text) {
        state.RxWrite = NextRingIndex(state.RxWrite);
        state.RxRing[state.RxWrite] = static_cast<std::uint8_t>(c);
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

void FrameTelegrams(Declarations& state)
{
    while (state.RxAvail >= wire::TelegramLength) {
        if (!ChooseSlot(state))
            return;
        if (ReadNextByte(state) != wire::StartByte)
            continue;
        std::string& slot = state.TelegramStrings[state.StringIndex];
        slot.clear();
        for (int i = 1; i < wire::TelegramLength; ++i)
            slot += static_cast<char>(ReadNextByte(state));
        slot += UntreatedMark;
    }
}

}  // namespace

void ReceiveBytes(Declarations& state, SerialComponent& serial, const EventPump& pumpEvents)
{
    if (serial.InBufferCount() >= 1)
        TakeWaitingBytes(state, serial, pumpEvents);
    FrameTelegrams(state);
}

}  // namespace ostrel
