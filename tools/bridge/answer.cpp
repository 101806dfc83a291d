// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "answer.h"

namespace ostrel::bridge {

// Matches a received telegram to a sent command for the gateway; a command from 1 to 4 needs a
// telegram from 4 to 1, and the checksum is looked at only once both addresses fit.
bool Answers(const wire::Bytes& command, const wire::Bytes& telegram)
{
    return telegram[wire::SourceOffset] == command[wire::DestOffset]
        && telegram[wire::DestOffset] == command[wire::SourceOffset] && wire::ChecksumHolds(telegram)
        && telegram[wire::CmdOffset] == wire::AnswerCommand(command[wire::CmdOffset]);
}

}  // namespace ostrel::bridge
