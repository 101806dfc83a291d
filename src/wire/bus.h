// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

/*
 * What every station on the bus agrees on: the telegram's bytes and the
 * command codes. Plain C as well as C++, so that the console, the simulated
 * node and the node firmware share this one definition. In C++ the names
 * live in ostrel::wire.
 */
#ifndef OSTREL_WIRE_BUS_H
#define OSTREL_WIRE_BUS_H

#ifdef __cplusplus
#include <cstdint>
#define OSTREL_BUS_CONSTEXPR constexpr
namespace ostrel::wire {
#else
#include <stdint.h>
#define OSTREL_BUS_CONSTEXPR
#endif

/* The telegram on the line: 0x55, Dest, Source, Cmd, Db1 to Db4, Chk. There
 * is no length field and no escaping; 0x55 may stand in any other place. */
enum {
    StartByte = 0x55,
    TelegramLength = 9,
    DataBytes = 4,
};

/* Offsets of the fields within the nine bytes. */
enum {
    DestOffset = 1,
    SourceOffset = 2,
    CmdOffset = 3,
    Db1Offset = 4,
    ChkOffset = 8,
};

/* The command codes the console's buttons send and a node answers. */
enum {
    CmdRowRequest = 16, /* 16 to 19 ask for rows 0 to 3 */
    CmdScanRow = 20,    /* 20 to 31 carry rows 4 to 15 while the node scans */
    CmdRowWrite = 144,  /* 144 to 147 write rows 0 to 3 */
    CmdStop = 244,
    CmdStart = 245,
    CmdRight = 246,
    CmdLeft = 247,
    CmdManual = 252,
    CmdAuto = 253,
    CmdScanOff = 254,
    CmdScanOn = 255,
};

/* The grid of values: commands 16 to 31 carry rows 0 to 15. The first four
 * rows are the ones the console can request and write. */
enum {
    GridRows = 16,
    WritableRows = 4,
    FirstGridCmd = CmdRowRequest,
    LastGridCmd = CmdRowRequest + GridRows - 1,
};

/* The command a node answers a command with, from its own address to the
 * sender's: the same command, but for a row write the row request of the
 * row it wrote. Every command addressed to a node is answered. */
static inline OSTREL_BUS_CONSTEXPR uint8_t AnswerCommand(uint8_t command)
{
    return command >= CmdRowWrite && command - CmdRowWrite < WritableRows
        ? (uint8_t)(command - CmdRowWrite + CmdRowRequest)
        : command;
}

/* XOR of the bytes at offsets 0 to 7; the XOR of all nine bytes of a correct
 * telegram is therefore 0. */
static inline OSTREL_BUS_CONSTEXPR uint8_t TelegramChecksum(const uint8_t* telegram)
{
    uint8_t x = 0;
    for (int i = 0; i < ChkOffset; ++i)
        x ^= telegram[i];
    return x;
}

#ifdef __cplusplus
}  // namespace ostrel::wire
#endif

#undef OSTREL_BUS_CONSTEXPR

/* Names one of the constants above in a C header that C++ reads as well. */
#ifdef __cplusplus
#define OSTREL_WIRE(name) ::ostrel::wire::name
#else
#define OSTREL_WIRE(name) name
#endif

#endif
