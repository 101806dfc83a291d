// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

/*
 * Cuts a byte stream into telegrams, in plain C for the firmware and the
 * host simulator alike. The bus has no length field and no escaping, so a
 * telegram is only ever "0x55 and the eight bytes after it". A window with a
 * wrong checksum may have started on a 0x55 inside some other telegram, so
 * only its start byte is dropped and the hunt goes on within the bytes
 * already taken; the real start may be among them.
 */
#ifndef OSTREL_NODE_FRAMER_H
#define OSTREL_NODE_FRAMER_H

#include "bus.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FrameNone = 0, FrameGood = 1, FrameBad = 2 };

typedef struct NodeFramer {
    uint8_t Window[OSTREL_WIRE(TelegramLength)];
    uint8_t Frame[OSTREL_WIRE(TelegramLength)]; /* the last window taken, good or bad */
    uint8_t Filled;
} NodeFramer;

/* What one byte did. */
typedef struct NodeFrameStep {
    uint8_t Outcome; /* FrameNone, or a window of nine bytes is in Frame */
    uint8_t Skipped; /* bytes dropped while hunting for a start byte */
} NodeFrameStep;

void NodeFramerInit(NodeFramer* framer);
NodeFrameStep NodeFramerTake(NodeFramer* framer, uint8_t byte);

#ifdef __cplusplus
}
#endif

#endif
