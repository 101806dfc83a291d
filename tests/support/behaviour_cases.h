// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a node answers, step by step: one table for every implementation of
// the node (the host simulator's core, the firmware's logic on the host, the
// firmware in simavr), so that all of them are held to the same rules.

#include <ostream>
#include <string>
#include <vector>

#include "telegram.h"

namespace ostrel::testing {

using Values = std::array<std::uint8_t, wire::DataBytes>;

// The address of the node under test: requests go to it and expected answers come from it.
inline constexpr std::uint8_t Me = 4;
// The asker when a step names no other.
inline constexpr std::uint8_t Console = 1;

// Builds a request to the node. Values left out are zero, so To(17) carries only zero data.
inline wire::Bytes To(std::uint8_t command, Values data = {}, std::uint8_t from = Console)
{
    return wire::MakeTelegram(Me, from, command, data);
}

// Builds the expected answer, with the addresses of To swapped: the node is the sender and the
// asker the receiver. A step with an asker of its own must name the same one in both calls.
inline wire::Bytes From(std::uint8_t command, Values data, std::uint8_t to = Console)
{
    return wire::MakeTelegram(to, Me, command, data);
}

// One exchange: the telegram sent to the node and the complete telegram it must answer with.
struct Step {
    wire::Bytes In;
    wire::Bytes Answer;
};

// Steps against one node that keeps its state from step to step.
struct Script {
    const char* Name;
    // The order matters, because an answer may depend on what earlier steps wrote.
    std::vector<Step> Steps;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the script's name instead
// of its raw bytes.
inline void PrintTo(const Script& c, std::ostream* os) { *os << c.Name; }

inline std::string ScriptName(const Script& s) { return s.Name; }

inline std::vector<Script> BehaviourScripts()
{
    // Each script assumes a fresh node, with rows and state at zero. A row write is answered with
    // the command less 128, so 144 answers as 16, and a read ignores the data sent with it. The
    // commands from 244 to 247 and 252 to 255 each change one of four state values and answer with
    // all four: after 253 and 245 the answer is {1, 1, 0, 0}. The echoed commands include the
    // neighbours of the handled ranges, such as 15 and 20. In the last script a row written by
    // asker 9 is read by asker 200, so the state is shared between askers.
    return {Script{"RowsStartAtZero",
                   {{To(16), From(16, {})}, {To(17), From(17, {})}, {To(18), From(18, {})}, {To(19), From(19, {})}}},
            Script{"RowWriteAnswersAsRowAndIsReadBack",
                   {{To(144, {1, 2, 3, 4}), From(16, {1, 2, 3, 4})},
                    {To(145, {5, 6, 7, 8}), From(17, {5, 6, 7, 8})},
                    {To(146, {9, 10, 11, 12}), From(18, {9, 10, 11, 12})},
                    {To(147, {0x55, 0xFF, 0, 0x80}), From(19, {0x55, 0xFF, 0, 0x80})},
                    {To(16, {9, 9, 9, 9}), From(16, {1, 2, 3, 4})},
                    {To(17), From(17, {5, 6, 7, 8})},
                    {To(18), From(18, {9, 10, 11, 12})},
                    {To(19), From(19, {0x55, 0xFF, 0, 0x80})},
                    {To(144, {4, 3, 2, 1}), From(16, {4, 3, 2, 1})},
                    {To(16), From(16, {4, 3, 2, 1})},
                    {To(17), From(17, {5, 6, 7, 8})}}},
            Script{"ModeAndMotionAnswerWithTheState",
                   {{To(253, {9, 9, 9, 9}), From(253, {1, 0, 0, 0})},
                    {To(245), From(245, {1, 1, 0, 0})},
                    {To(247), From(247, {1, 1, 1, 0})},
                    {To(246), From(246, {1, 1, 2, 0})},
                    {To(244), From(244, {1, 0, 2, 0})},
                    {To(252), From(252, {0, 0, 2, 0})},
                    {To(255), From(255, {0, 0, 2, 1})},
                    {To(254), From(254, {0, 0, 2, 0})},
                    {To(245), From(245, {0, 1, 2, 0})}}},
            Script{"OtherCommandsAreEchoed",
                   {{To(0, {1, 2, 3, 4}), From(0, {1, 2, 3, 4})},
                    {To(15, {0x55, 0, 0, 0}), From(15, {0x55, 0, 0, 0})},
                    {To(20, {7, 7, 7, 7}), From(20, {7, 7, 7, 7})},
                    {To(31), From(31, {})},
                    {To(143, {1, 1, 1, 1}), From(143, {1, 1, 1, 1})},
                    {To(148, {2, 2, 2, 2}), From(148, {2, 2, 2, 2})},
                    {To(243, {3, 3, 3, 3}), From(243, {3, 3, 3, 3})},
                    {To(248, {4, 4, 4, 4}), From(248, {4, 4, 4, 4})},
                    {To(251, {5, 5, 5, 5}), From(251, {5, 5, 5, 5})}}},
            Script{"AnswersGoToWhoeverAsked",
                   {{To(144, {1, 2, 3, 4}, 9), From(16, {1, 2, 3, 4}, 9)},
                    {To(16, {}, 200), From(16, {1, 2, 3, 4}, 200)},
                    {To(253, {}, 0), From(253, {1, 0, 0, 0}, 0)},
                    {To(100, {6, 6, 6, 6}, 4), From(100, {6, 6, 6, 6}, 4)}}}};
}

}  // namespace ostrel::testing
