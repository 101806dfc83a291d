// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

#include "node_core.h"

#include <string.h>

// The sum is taken as int, so a range ending near 255 does not wrap: first 250 and count 16 give
// 266, not 10.
static int InRange(uint8_t command, uint8_t first, uint8_t count)
{
    return command >= first && command < first + count;
}

// The checksum goes in last because it is computed from the bytes already in out. memcpy forbids
// overlap, so data must not point into out.
static void Answer(const NodeCore* node, uint8_t to, uint8_t command, const uint8_t* data, uint8_t* out)
{
    out[0] = StartByte;
    out[DestOffset] = to;
    out[SourceOffset] = node->Address;
    out[CmdOffset] = command;
    memcpy(out + Db1Offset, data, DataBytes);
    out[ChkOffset] = TelegramChecksum(out);
}

void NodeCoreInit(NodeCore* node, uint8_t address)
{
    // Zero means manual, stopped, no direction, scanning off and the first scan row of round 0.
    memset(node, 0, sizeof *node);
    node->Address = address;
}

/* Modes and motions: nonzero when the command is one of them. */
static int SetState(NodeCore* node, uint8_t command, uint8_t from)
{
    switch (command) {
    case CmdAuto: node->Automatic = 1; return 1;
    case CmdManual: node->Automatic = 0; return 1;
    case CmdStart: node->Running = 1; return 1;
    case CmdStop: node->Running = 0; return 1;
    case CmdLeft: node->Direction = NodeMotionLeft; return 1;
    case CmdRight: node->Direction = NodeMotionRight; return 1;
    case CmdScanOn:
        // ScanIndex and ScanRound stay as they are, so scanning resumes where it stopped; a
        // repeated command from another station redirects the telegrams there.
        node->Scanning = 1;
        node->ScanTo = from;
        return 1;
    case CmdScanOff: node->Scanning = 0; return 1;
    default: return 0;
    }
}

/* Db1 mode (1 auto, 0 manual), Db2 running (1/0), Db3 direction, Db4
 * scanning (1/0). */
static void StateBytes(const NodeCore* node, uint8_t* data)
{
    data[0] = node->Automatic;
    data[1] = node->Running;
    data[2] = node->Direction;
    data[3] = node->Scanning;
}

// Destination and checksum are not looked at here. An unknown command gets its own data bytes
// back, so answer must be a separate buffer from telegram.
void NodeCoreHandle(NodeCore* node, const uint8_t* telegram, uint8_t* answer)
{
    const uint8_t from = telegram[SourceOffset];
    const uint8_t command = telegram[CmdOffset];
    const uint8_t reply = AnswerCommand(command);

    if (InRange(command, CmdRowRequest, WritableRows)) {
        Answer(node, from, reply, node->Rows[command - CmdRowRequest], answer);
    } else if (InRange(command, CmdRowWrite, WritableRows)) {
        const uint8_t row = (uint8_t)(command - CmdRowWrite);
        memcpy(node->Rows[row], telegram + Db1Offset, DataBytes);
        Answer(node, from, reply, node->Rows[row], answer);
    } else if (SetState(node, command, from)) {
        uint8_t state[DataBytes];
        // Read after SetState, so the answer carries the new state.
        StateBytes(node, state);
        Answer(node, from, reply, state, answer);
    } else {
        Answer(node, from, reply, telegram + Db1Offset, answer);
    }
}

void NodeScanValues(uint8_t row, uint32_t round, uint8_t* data)
{
    // Row 4 in round 100 gives 104, 204, 48 and 148; the last is 404 mod 256.
    for (uint8_t j = 0; j < (uint8_t)DataBytes; ++j)
        data[j] = (uint8_t)(row + round * (uint32_t)(j + 1));
}

void NodeCoreNextScan(NodeCore* node, uint8_t* telegram)
{
    // ScanIndex runs from 0 to 11; resetting it at 12 keeps row inside Rows.
    const uint8_t row = (uint8_t)(NodeFirstScanRow + node->ScanIndex);
    NodeScanValues(row, node->ScanRound, node->Rows[row]);
    Answer(node, node->ScanTo, (uint8_t)(CmdScanRow + node->ScanIndex), node->Rows[row], telegram);
    if (++node->ScanIndex == GridRows - NodeFirstScanRow) {
        node->ScanIndex = 0;
        ++node->ScanRound;
    }
}
