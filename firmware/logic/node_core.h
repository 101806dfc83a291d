// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

/*
 * What a bus node does with a telegram addressed to it, in plain C so that
 * the node firmware and the host simulator `ostrel-node` run the very same
 * rules. No port, no clock, no allocation: the caller frames the bytes and
 * decides when a scan telegram is due.
 */
#ifndef OSTREL_NODE_CORE_H
#define OSTREL_NODE_CORE_H

#include "bus.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Direction of motion, as the state answers carry it in Db3. */
enum { NodeMotionNone = 0, NodeMotionLeft = 1, NodeMotionRight = 2 };

typedef struct NodeCore {
    uint8_t Rows[OSTREL_WIRE(GridRows)][OSTREL_WIRE(DataBytes)];
    uint8_t Address;
    uint8_t Automatic;
    uint8_t Running;
    uint8_t Direction;
    uint8_t Scanning;
    uint8_t ScanTo; /* who switched scanning on gets the scan telegrams */
    uint8_t ScanIndex;
    uint32_t ScanRound;
} NodeCore;

void NodeCoreInit(NodeCore* node, uint8_t address);

/* The one answer to a good telegram addressed to this node, written to
 * answer (nine bytes). */
void NodeCoreHandle(NodeCore* node, const uint8_t* telegram, uint8_t* answer);

/* The next scan telegram. Each call fills the next of rows 4 to 15; once all
 * twelve went out, a new round starts with new values. */
void NodeCoreNextScan(NodeCore* node, uint8_t* telegram);

/* Data byte j of row r in scan round n: (r + n * (j + 1)) mod 256, so every
 * value moves from one round to the next, each at its own pace. */
void NodeScanValues(uint8_t row, uint32_t round, uint8_t* data);

/* Rows 4 to 15 are the ones a scan fills. */
enum { NodeFirstScanRow = OSTREL_WIRE(CmdScanRow) - OSTREL_WIRE(CmdRowRequest) };

#ifdef __cplusplus
}
#endif

#endif
