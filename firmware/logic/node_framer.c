// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

#include "node_framer.h"

#include <string.h>

void NodeFramerInit(NodeFramer* framer) { memset(framer, 0, sizeof *framer); }

/* At most eight bytes remain after the start byte is dropped, never a whole
 * telegram, so it is enough to move the next 0x55 to the front and wait. */
static uint8_t Resync(NodeFramer* framer)
{
    uint8_t next = 1;
    while (next < framer->Filled && framer->Window[next] != StartByte)
        ++next;
    framer->Filled = (uint8_t)(framer->Filled - next);
    memmove(framer->Window, framer->Window + next, framer->Filled);
    return (uint8_t)(next - 1);
}

NodeFrameStep NodeFramerTake(NodeFramer* framer, uint8_t byte)
{
    NodeFrameStep step = {FrameNone, 0};
    if (framer->Filled == 0 && byte != StartByte) {
        step.Skipped = 1;
        return step;
    }
    framer->Window[framer->Filled++] = byte;
    if (framer->Filled < TelegramLength)
        return step;

    memcpy(framer->Frame, framer->Window, TelegramLength);
    if (TelegramChecksum(framer->Window) == framer->Window[ChkOffset]) {
        step.Outcome = FrameGood;
        framer->Filled = 0;
    } else {
        step.Outcome = FrameBad;
        step.Skipped = Resync(framer);
    }
    return step;
}
