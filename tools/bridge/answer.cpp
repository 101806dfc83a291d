// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "answer.h"

namespace ostrel::bridge {

namespace {

std::uint8_t AnswerCommand(std::uint8_t cmd)
{
    constexpr int FirstWrite = wire::CmdRowWrite;
    constexpr int Rows = wire::WritableRows;
    constexpr int FirstRequest = wire::CmdRowRequest;
    const bool rowWrite = cmd >= FirstWrite && cmd < FirstWrite + Rows;
    return rowWrite ? static_cast<std::uint8_t>(cmd - FirstWrite + FirstRequest) : cmd;
}

}  // namespace

bool Answers(const wire::Bytes& command, const wire::Bytes& telegram)
{
    return telegram[wire::SourceOffset] == command[wire::DestOffset]
        && telegram[wire::DestOffset] == command[wire::SourceOffset] && wire::ChecksumHolds(telegram)
        && telegram[wire::CmdOffset] == AnswerCommand(command[wire::CmdOffset]);
}

}  // namespace ostrel::bridge
