// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The built tools answer the same way where they share the command-line
// library: --version, and refused arguments.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "child.h"
#include "source_version.h"
#include "temp_folder.h"

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

struct Tool {
    const char* Name;
    const char* Path;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const Tool& t, std::ostream* os) { *os << t.Name; }

class Tools : public ::testing::TestWithParam<Tool> { };
// The tools that take a length of time (--seconds).
class TimedTools : public Tools { };

TEST_P(Tools, VersionIsOneGnuStyleLine)
{
    const auto r = testing::Run({GetParam().Path, "--version"}, EnvironmentWith({}), 30s);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, std::string(GetParam().Name) + " " + SourceVersion() + "\n");
    EXPECT_EQ(r.Err, "");
}

TEST_P(Tools, RefusedArgumentsGiveOneLineAndStatusTwo)
{
    const auto r = testing::Run({GetParam().Path, "--bogus"}, EnvironmentWith({}), 30s);
    EXPECT_EQ(r.Status, 2);
    // The message belongs on stderr alone, so a script that captures stdout gets nothing from a
    // refused call.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string(GetParam().Name) + ": unknown option --bogus (see --help)\n");
}

// Every time option goes through the one parsing of seconds and its bound.
// Run in a folder of its own: a tool that took the time would start there.
TEST_P(TimedTools, ATimeBeyondTheLongestIsRefused)
{
    const WorkFolder folder;
    for (const char* seconds : {"1e10", "1000000.5"}) {
        const auto r = testing::Run({GetParam().Path, "--seconds", seconds}, EnvironmentWith({}), 30s);
        EXPECT_EQ(r.Status, 2) << seconds;
        EXPECT_EQ(r.Err,
                  std::string(GetParam().Name) + ": --seconds needs a number of seconds greater than 0 and at "
                      + "most 1000000, not \"" + seconds + "\" (see --help)\n");
    }
}

const Tool EachTimedTool[] = {
    Tool{"ostrel-node", OSTREL_NODE_PATH},
#ifdef OSTREL_AVRBUS_PATH
    Tool{"ostrel-avrbus", OSTREL_AVRBUS_PATH},
#endif
};
const Tool EachUntimedTool[] = {
    Tool{"ostrel-port", OSTREL_PORT_PATH},
};

std::string ToolName(const ::testing::TestParamInfo<Tool>& info)
{
    std::string name = info.param.Name;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Each, Tools, ::testing::ValuesIn(EachTimedTool), ToolName);
INSTANTIATE_TEST_SUITE_P(EachUntimed, Tools, ::testing::ValuesIn(EachUntimedTool), ToolName);
INSTANTIATE_TEST_SUITE_P(Each, TimedTools, ::testing::ValuesIn(EachTimedTool), ToolName);

}  // namespace
}  // namespace ostrel::testing
