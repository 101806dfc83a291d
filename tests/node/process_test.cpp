// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built node, run as scripts and the console run it: through its link,
// its stdout and its signals.

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console_port.h"
#include "framer.h"
#include "node_process.h"
#include "report.h"
#include "temp_folder.h"
#include "traffic.h"

namespace ostrel::node {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::ConsolePort;
using testing::NodeProcess;
using testing::TempFolder;

// Starts the real node program in a temporary folder and talks to it as a console would, through
// the symbolic link it makes to its pseudo-terminal. Each test first waits for the line that names
// the node, since only then is the link there to open, and then reads and writes through
// ConsolePort. What the node logged, its exit status and the state of the link are checked
// afterwards. The cases cover serving and reopening, refused starts, a flood through a noisy line,
// and unplugging.
wire::Bytes Telegram(const std::vector<std::uint8_t>& bytes)
{
    wire::Bytes t{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), t.size()), t.begin());
    return t;
}

// The part of a telegram line after the time.
std::string Logged(Way way, const wire::Bytes& t) { return TelegramLine(0, way, t).substr(9); }

// lstat looks at the link itself, so a link that dangles still counts as present. Only ENOENT
// counts as gone; a failure for another reason, such as a forbidden folder, proves nothing.
bool Gone(const fs::path& p)
{
    struct stat st { };
    return lstat(p.c_str(), &st) != 0 && errno == ENOENT;
}

TEST(NodeProcess, ServesThroughTheLinkAcrossReopensAndEndsCleanlyOnSigterm)
{
    const TempFolder dir;
    const auto link = dir.Path() / "COM1";
    // A dangling link left in the way, as after a node that was killed. The node must replace it
    // and not refuse to start.
    ASSERT_EQ(symlink("/nonexistent/stale", link.c_str()), 0);

    NodeProcess node(OSTREL_NODE_PATH, dir.Path(), {"--link", link.string()});
    ASSERT_TRUE(node.WaitForLine("ostrel-node: node 4 on " + link.string() + " (/dev/pts/")) << node.Errors();
    ASSERT_TRUE(fs::is_symlink(link));
    ASSERT_NE(fs::read_symlink(link), "/nonexistent/stale");

    // Command 0x90 writes row 0, and the node answers with 0x10 and the row's new values.
    const auto rowWrite = wire::MakeTelegram(4, 1, 0x90, {1, 2, 3, 4});
    const auto rowAnswer = wire::MakeTelegram(1, 4, 0x10, {1, 2, 3, 4});
    {
        ConsolePort port(link);
        ASSERT_TRUE(port.IsOpen());
        ASSERT_TRUE(port.Write(rowWrite));
        EXPECT_EQ(Telegram(port.Read(9, Clock::now() + 3s)), rowAnswer);
    }
    // The last byte is the exclusive or of the eight before it: 55, 04, 01, 90, 01, 02, 03, 04
    // give C4.
    EXPECT_TRUE(node.WaitForLine("in  55 04 01 90 01 02 03 04 C4"));
    EXPECT_TRUE(node.WaitForLine(Logged(Way::Out, rowAnswer)));

    // The console closed the port; a new one must find the node as it was.
    auto broken = rowWrite;
    // Turns the checksum C4 into 3B and leaves the start byte and the length alone, so the node
    // sees a whole telegram that is wrong.
    broken[8] ^= 0xFF;
    const auto foreign = wire::MakeTelegram(9, 1, 0x90, {7, 7, 7, 7});
    const auto rowRequest = wire::MakeTelegram(4, 1, 0x10, {});
    {
        ConsolePort port(link);
        ASSERT_TRUE(port.IsOpen());
        ASSERT_TRUE(port.Write(broken));
        ASSERT_TRUE(port.Write(foreign));
        // Neither telegram before this one may bring an answer, so the first nine bytes read must
        // answer this request. They carry the 1, 2, 3, 4 written through the earlier port, not the
        // sevens meant for node 9.
        ASSERT_TRUE(port.Write(rowRequest));
        EXPECT_EQ(Telegram(port.Read(9, Clock::now() + 3s)), rowAnswer);
    }
    EXPECT_TRUE(node.WaitForLine(Logged(Way::Bad, broken)));
    EXPECT_TRUE(node.WaitForLine(Logged(Way::In, foreign)));

    EXPECT_EQ(node.Terminate(), 0);
    // In counts the write, the foreign telegram and the request, so a foreign one is counted
    // twice, under in and under foreign. The broken telegram is the one bad, and the eight bytes
    // after its start byte are the noise.
    EXPECT_TRUE(node.WaitForLine("ostrel-node: telegrams in 3, out 2, bad 1, foreign 1, noise 8"));
    EXPECT_TRUE(Gone(link));
}

// A start that must fail. In these cases status 2 goes with arguments the node will not take,
// including a capture file that exists already, and status 1 with a link or a replay that cannot
// be opened.
struct Refusal {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Says;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.Name; }

class NodeProcessRefuses : public ::testing::TestWithParam<Refusal> { };

TEST_P(NodeProcessRefuses, WithAMessageAndItsStatus)
{
    const TempFolder dir;
    const auto file = dir.Path() / "COM1";
    std::ofstream(file) << "someone's data\n";

    auto args = GetParam().Args;
    // The cases are built before any temporary folder exists, so they write FILE where the path
    // belongs, and it is filled in on a copy here.
    for (auto& a : args)
        if (a == "FILE")
            a = file.string();
    NodeProcess node(OSTREL_NODE_PATH, dir.Path(), args);
    // Waiting for the end first means that the message has been written in full before it is
    // searched.
    EXPECT_EQ(node.Wait(), GetParam().Status);
    EXPECT_NE(node.Errors().find(GetParam().Says), std::string::npos);

    // Whatever the refusal, the user's file must keep its content and must not have been swapped
    // for a link.
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "someone's data");
    EXPECT_FALSE(fs::is_symlink(file));
}

// The bytes in the ReplayOfNoCapture message are the first eight of the file written above,
// "someone'".
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeProcessRefuses,
    ::testing::Values(
        Refusal{"UnknownOption", {"--bogus"}, 2, "unknown option --bogus"},
        Refusal{"BadValue", {"--link", "FILE", "--flood", "fast"}, 2, "--flood needs a rate"},
        Refusal{"LinkPathIsAFile", {"--link", "FILE"}, 1, "exists and is not a symbolic link"},
        Refusal{"ReplayOfNoCapture",
                {"--replay", "FILE"},
                1,
                "/COM1 is not a pcapng capture: it begins with 73 6f 6d 65 6f 6e 65 27\n"},
        Refusal{"ReplayOfNoFile",
                {"--replay", "none.pcapng"},
                1,
                "ostrel-node: cannot read none.pcapng: No such file or directory\n"},
        Refusal{"CaptureFileExists", {"--link", "COM2", "--pcapng", "FILE"}, 2, "it exists; --force replaces it"}),
    [](const auto& info) { return std::string(info.param.Name); });

// One way to disturb the line. Strays tells whether the framer should meet telegrams with a bad
// checksum, and the command range must match any --flood-cmd in Faults.
struct Flood {
    const char* Name;
    std::vector<std::string> Faults;
    bool Strays;
    std::uint8_t FirstCmd = 20;
    std::uint8_t LastCmd = 20;
};

void PrintTo(const Flood& c, std::ostream* os) { *os << c.Name; }

class NodeProcessFlood : public ::testing::TestWithParam<Flood> { };

struct FloodSeen {
    std::vector<std::uint32_t> Sequences;  // of the good telegrams, in the order they came
    bool AllFromTheNode = true;            // every good one 4 -> 1, its command in turn
};

// Reads the port until count good telegrams came or ten seconds passed.
// The commands cycle from first to last, one a telegram.
FloodSeen ReadFlood(ConsolePort& port, Framer& framer, std::size_t count, std::uint8_t first, std::uint8_t last)
{
    // The framer belongs to the caller, so its counts can be read after the flood. Frames that
    // came in the same read are all kept, so the result can hold more than count, and the size
    // check then catches the surplus.
    FloodSeen seen;
    const auto deadline = Clock::now() + 10s;
    while (seen.Sequences.size() < count && Clock::now() < deadline) {
        for (const auto& f : framer.Feed(port.Read(4096, Clock::now() + 20ms))) {
            if (!f.Good)
                continue;
            // With 16 to 31, telegram 0 has command 16, telegram 15 has 31 and telegram 16 has 16
            // again. With 20 to 20 the remainder is always 0. A last one below first would make
            // the divisor zero.
            const auto command = first + seen.Sequences.size() % (last - first + 1);
            seen.AllFromTheNode = seen.AllFromTheNode && f.Bytes[1] == 1 && f.Bytes[2] == 4 && f.Bytes[3] == command;
            seen.Sequences.push_back(FloodSequence(f.Bytes));
        }
    }
    return seen;
}

// As fast as the pseudo-terminal takes it, through a noisy line: not one
// telegram may be lost, doubled or reordered.
TEST_P(NodeProcessFlood, EverySequenceNumberArrivesOnceInOrder)
{
    constexpr std::uint32_t Count = 2000;
    const TempFolder dir;
    const auto link = dir.Path() / "COM1";
    std::vector<std::string> args{"--link",  link.string(), "--flood", "100000", "--count", std::to_string(Count),
                                  "--quiet", "--seed",      "3"};
    args.insert(args.end(), GetParam().Faults.begin(), GetParam().Faults.end());
    NodeProcess node(OSTREL_NODE_PATH, dir.Path(), args);
    ASSERT_TRUE(node.WaitForLine("ostrel-node: node 4 on ")) << node.Errors();

    // Let the pseudo-terminal fill up first, so the node meets a full port
    // and writes that only take part of what it offers.
    std::this_thread::sleep_for(300ms);
    ConsolePort port(link);
    ASSERT_TRUE(port.IsOpen());
    Framer framer;
    const FloodSeen flood = ReadFlood(port, framer, Count, GetParam().FirstCmd, GetParam().LastCmd);
    ASSERT_TRUE(flood.AllFromTheNode);
    const std::vector<std::uint32_t>& seen = flood.Sequences;
    ASSERT_EQ(seen.size(), Count);
    for (std::uint32_t i = 0; i < Count; ++i)
        ASSERT_EQ(seen[i], i);
    // Guards the test itself: on a line without noise the sequence check would pass and prove
    // little.
    EXPECT_GT(framer.Counts().Noise, Count / 2);
    // Noise alone must not look like a telegram, so a bad one is expected only where stray bytes
    // are mixed in.
    if (GetParam().Strays)
        EXPECT_GT(framer.Counts().Bad, 0u);
    else
        EXPECT_EQ(framer.Counts().Bad, 0u);

    EXPECT_TRUE(node.WaitForLine("ostrel-node: flood done, 2000 telegrams"));
    EXPECT_TRUE(port.Read(1, Clock::now() + 100ms).empty()) << "nothing after the last one";
    EXPECT_EQ(node.Terminate(), 0);
    // The comma closes the number, so a count such as 20001 does not match.
    EXPECT_TRUE(node.WaitForLine("out 2000,"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeProcessFlood,
                         ::testing::Values(Flood{"Noise", {"--noise"}, false},
                                           Flood{"NoiseAndStray", {"--noise", "--stray"}, true},
                                           Flood{"CommandRange", {"--noise", "--flood-cmd", "16-31"}, false, 16, 31}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The port is opened within the half second before the unplugging, so it is in use when the node
// goes. The read must then come back empty with the hang-up noted, and the node must end by itself
// with status 0, without a signal.
TEST(NodeProcess, UnplugHangsUpThePortAndRemovesTheLink)
{
    const TempFolder dir;
    const auto link = dir.Path() / "COM1";
    NodeProcess node(OSTREL_NODE_PATH, dir.Path(), {"--link", link.string(), "--unplug-after", "0.5"});
    ASSERT_TRUE(node.WaitForLine("ostrel-node: node 4 on ")) << node.Errors();
    ConsolePort port(link);
    ASSERT_TRUE(port.IsOpen());

    ASSERT_TRUE(node.WaitForLine("ostrel-node: unplugged"));
    EXPECT_TRUE(port.Read(1, Clock::now() + 2s).empty());
    EXPECT_TRUE(port.HungUp());
    EXPECT_EQ(node.Wait(), 0);
    EXPECT_TRUE(node.WaitForLine("ostrel-node: telegrams in 0, out 0"));
    EXPECT_TRUE(Gone(link));
}

}  // namespace
}  // namespace ostrel::node
