// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "program_beside.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// PATH as a test sets it, and as it was again afterwards.
class PathSetTo {
public:
    // Changes PATH for the whole process, so two of these must be nested, never interleaved: each
    // puts back what it found when it was made.
    explicit PathSetTo(const std::string& path)
    {
        // Copied before setenv, because the pointer getenv returned need not stay valid once the
        // variable is changed.
        if (const char* was = std::getenv("PATH"))
            was_ = was;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathSetTo()
    {
        if (was_)
            ::setenv("PATH", was_->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    PathSetTo(const PathSetTo&) = delete;
    PathSetTo& operator=(const PathSetTo&) = delete;

private:
    // Empty when PATH was not set at all, which the destructor restores by unsetting it; a PATH
    // set to nothing is kept as an empty string.
    std::optional<std::string> was_;
};

TEST(CommandBeside, TheBareNameOnlyWhenPathFindsThatVeryProgram)
{
    const testing::TempFolder bin, other;
    bin.Write("ostrel-port", "#!/bin/sh\n");
    other.Write("ostrel-port", "#!/bin/sh\n");
    bin.Write("notes", "not a program");
    fs::permissions(bin.Path() / "ostrel-port", fs::perms::owner_all);
    fs::permissions(other.Path() / "ostrel-port", fs::perms::owner_all);
    const std::string beside = (bin.Path() / "ostrel-port").string();
    struct Case {
        std::string Path;
        const char* Program;
        std::string Command;
    };
    // In the third case the other folder comes first, so the bare name would start the wrong copy
    // and the full path is expected. The last two, a file not made executable and a missing one,
    // give an empty command.
    const Case cases[] = {
        {bin.Path().string(), "ostrel-port", "ostrel-port"},
        {"/nonexistent:" + bin.Path().string(), "ostrel-port", "ostrel-port"},
        {other.Path().string() + ":" + bin.Path().string(), "ostrel-port", beside},
        {"/nonexistent", "ostrel-port", beside},
        {bin.Path().string(), "notes", ""},
        {bin.Path().string(), "ostrel-none", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path + " " + c.Program);
        const PathSetTo path(c.Path);
        EXPECT_EQ(CommandBeside(bin.Path(), c.Program), c.Command);
    }
}

TEST(CommandBeside, ThisProgramsFolderHoldsThisTest) { EXPECT_TRUE(fs::exists(ThisProgramsFolder() / "serial_tests")); }

}  // namespace
}  // namespace ostrel
