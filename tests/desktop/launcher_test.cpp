// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The launcher of the menu entry and the file type, the built script itself
// in a tree laid out as the packages install it, where pwd(1) takes the
// console's place: what it prints is the folder the console would have
// started in.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "temp_folder.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Ended {
    std::optional<int> Status;
    std::string Out;
    std::string Err;
};

class Launcher : public ::testing::Test {
protected:
    Launcher()
    {
        const fs::path launcher = tree.Path() / OSTREL_LIBEXECDIR / "ostrel/ostrel-launch";
        fs::create_directories(launcher.parent_path());
        fs::copy_file(OSTREL_LAUNCH, launcher);
        // As the packages install it.
        fs::permissions(launcher,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                            | fs::perms::others_exec);
        fs::create_directories(tree.Path() / OSTREL_BINDIR);
        fs::create_symlink(PwdProgram(), tree.Path() / OSTREL_BINDIR / "ostrel");
    }

    fs::path Program() const { return tree.Path() / OSTREL_LIBEXECDIR / "ostrel/ostrel-launch"; }

    // The launcher run to its end from the test's folder, or from another.
    Ended Launch(std::vector<std::string> argv, const std::vector<std::string>& changes = {},
                 const fs::path& from = {}) const
    {
        fs::remove(out.Path() / "out");
        fs::remove(out.Path() / "err");
        std::vector<std::string> environment{"CDPATH"};
        environment.insert(environment.end(), changes.begin(), changes.end());
        testing::Child child(testing::Launch{std::move(argv), testing::EnvironmentWith(environment),
                                             from.empty() ? work.Path() : from, out.Path() / "out",
                                             out.Path() / "err"});
        const auto status = child.WaitForExit(10s);
        return {status, testing::FileText(out.Path() / "out"), testing::FileText(out.Path() / "err")};
    }

    Ended Launch(const std::string& argument) const { return Launch({Program().string(), argument}); }

    // What pwd prints for a folder.
    static std::string Shown(const fs::path& folder) { return fs::canonical(folder).string() + "\n"; }

    testing::TempFolder tree;
    testing::TempFolder work;
    testing::TempFolder out;

private:
    static fs::path PwdProgram() { return fs::exists("/usr/bin/pwd") ? "/usr/bin/pwd" : "/bin/pwd"; }
};

// A file manager hands over the file's full path; a shell a relative one.
// Beside each folder whose name ends in newlines stands one without them,
// which the console is not to start in.
TEST_F(Launcher, StartsTheConsoleInTheFolderOfTheFileWhateverItsName)
{
    for (const std::string name : {"twin\n", "two\n\n", "new\nline", "a b", " lead and trail ", "tab\there", "-x", "*",
                                   "x\\n", "quote'\"", "ünï"}) {
        SCOPED_TRACE("folder \"" + name + "\"");
        const fs::path bus = work.Path() / name;
        fs::create_directories(bus);
        fs::create_directories(work.Path() / name.substr(0, name.find_last_not_of('\n') + 1));
        for (const std::string& given : {(bus / "ostrel.INT").string(), bus.string(), "./" + name + "/ostrel.INT"}) {
            const Ended ended = Launch(given);
            EXPECT_EQ(ended.Status, 0) << ended.Err;
            EXPECT_EQ(ended.Out, Shown(bus)) << "given " << given;
        }
    }
}

// An exported CDPATH holding a folder of the same name leads cd there.
TEST_F(Launcher, ARelativeFolderIsTakenFromHereWhateverCdpathSays)
{
    const fs::path here = work.Path() / "bus";
    fs::create_directories(here);
    testing::TempFolder elsewhere;
    fs::create_directories(elsewhere.Path() / "bus");
    for (const std::string& given : {std::string("bus/ostrel.INT"), std::string("bus")}) {
        SCOPED_TRACE(given);
        const Ended ended = Launch({Program().string(), given}, {"CDPATH=" + elsewhere.Path().string()});
        EXPECT_EQ(ended.Status, 0) << ended.Err;
        EXPECT_EQ(ended.Out, Shown(here));
    }
}

TEST_F(Launcher, AnswersItsOptionsAndStartsNothingForThem)
{
    struct Row {
        std::vector<std::string> Arguments;
        int Status;
        std::string Out;
        std::string ErrStart;
    };
    const std::string usage = "usage: ostrel-launch [BUS-FOLDER | BUS-FOLDER/ostrel.INT]\n";
    const Row rows[] = {
        {{"--version"}, 0, std::string("ostrel-launch ") + OSTREL_VERSION + "\n", ""},
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--frobnicate"}, 2, "", "ostrel-launch: unknown option \"--frobnicate\"\n" + usage},
        {{"a", "b"}, 2, "", usage},
        {{(work.Path() / "missing/ostrel.INT").string()},
         1,
         "",
         "ostrel-launch: cannot change to the bus folder \"" + (work.Path() / "missing").string() + "\"\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Arguments.front());
        std::vector<std::string> argv{Program().string()};
        argv.insert(argv.end(), row.Arguments.begin(), row.Arguments.end());
        const Ended ended = Launch(argv);
        EXPECT_EQ(ended.Status, row.Status);
        EXPECT_EQ(ended.Out, row.Out);
        EXPECT_EQ(ended.Err, row.ErrStart);
    }
}

// After "--" a word that looks like an option is a folder.
TEST_F(Launcher, AFolderNamedLikeAnOptionIsGivenAfterTwoDashes)
{
    const fs::path bus = work.Path() / "--version";
    fs::create_directories(bus);
    const Ended ended = Launch({Program().string(), "--", "--version"});
    EXPECT_EQ(ended.Status, 0) << ended.Err;
    EXPECT_EQ(ended.Out, Shown(bus));
}

// Started by a relative name, the launcher still finds the console beside it.
TEST_F(Launcher, StartedByARelativeNameItFindsTheConsole)
{
    const fs::path bus = work.Path() / "bus";
    fs::create_directories(bus);
    const Ended ended = Launch({"./ostrel-launch", (bus / "ostrel.INT").string()}, {}, Program().parent_path());
    EXPECT_EQ(ended.Status, 0) << ended.Err;
    EXPECT_EQ(ended.Out, Shown(bus));
}

}  // namespace
}  // namespace ostrel
