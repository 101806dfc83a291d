// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built ostrel-send in a bus folder against the built simulated node,
// and against the node firmware in simavr on ostrel-avrbus: answers, none,
// wrong checksums, a held port, refused values, scripts.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "node_process.h"
#include "port_locks.h"
#include "pty_port.h"
#include "telegram_text.h"
#include "temp_folder.h"
#include "wait.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the built ostrel-send as a child process against a far end on the same folder's COM1 link,
// and checks exit status, output and what the far end logged. A test starts the far end first,
// which also writes ostrel.INT, and then calls Send, whose child finds link and configuration in
// the work folder. The far end is either the simulated node or the firmware in a simulator. Status
// 0 means done, 1 that an expected answer did not come, 2 that the request was refused. That
// nothing was sent is shown by sending a later telegram and reading the log once that one is in
// it.
constexpr auto RunLimit = 60s;

// How ostrel-send prints the node's echo of command cmd with data cmd 0 0 0.
std::string EchoLine(std::uint8_t cmd)
{
    const auto echo = wire::MakeTelegram(1, 4, cmd, {cmd, 0, 0, 0});
    return "from 4 to 1 cmd " + std::to_string(cmd) + " data " + std::to_string(cmd) + " 0 0 0 checksum "
        + std::to_string(wire::Checksum(echo)) + " ok\n";
}

class SendFixture : public ::testing::Test {
protected:
    // Ends the far end while the folder holding its link still exists: the body of a destructor
    // runs before the members are destroyed.
    ~SendFixture() override
    {
        // Null when a test was skipped before it started a far end, as the firmware cases are in a
        // build without the simulator.
        if (node)
            node->Terminate();
    }

    ::testing::AssertionResult StartNode(const std::vector<std::string>& options)
    {
        node = std::make_unique<testing::NodeProcess>(OSTREL_NODE_PATH, folder.Path(),
                                                      testing::BehindLink(folder.Path() / "COM1", options));
        return Ready();
    }

#ifdef OSTREL_AVRBUS_PATH
    ::testing::AssertionResult StartAvrBus()
    {
        node = std::make_unique<testing::NodeProcess>(
            OSTREL_AVRBUS_PATH, folder.Path(),
            testing::BehindLink(folder.Path() / "COM1",
                                {"--firmware", OSTREL_FIRMWARE, "--baud", "9600", "--address", "4"}));
        return Ready();
    }
#endif

    // The bus folder's ostrel.INT, once the node serves at its link.
    ::testing::AssertionResult Ready()
    {
        folder.Write("ostrel.INT", "' the test's bus\r\nCOM1 9600,N,8,1\r\n");
        return node->Ready();
    }

    // ostrel-send in the folder, with these arguments.
    testing::Outcome Send(const std::vector<std::string>& args)
    {
        // Run is given no folder, so the child works where the test does. That must be the work
        // folder, or neither COM1 nor ostrel.INT would be found.
        std::vector<std::string> argv{OSTREL_SEND_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto start = Clock::now();
        testing::Outcome outcome = testing::Run(argv, testing::EnvironmentWith({}), RunLimit);
        // Covers the whole life of the process, its start and end included, so it can only be
        // longer than the wait inside it.
        took = Clock::now() - start;
        return outcome;
    }

    // Sees only telegrams from 1 to 4. Just the first 12 characters of the logged form are
    // compared, so what LoggedHex writes after them, for data the test did not give, cannot hide a
    // match.
    bool NodeReceived(std::uint8_t cmd) const
    {
        return node->Log().find(" in  " + testing::LoggedHex(4, 1, cmd).substr(0, 12)) != std::string::npos;
    }

    // Whether the node received cmd, read once a telegram sent after it has
    // reached the node: read at once, the log could lack a telegram the node
    // had not logged yet.
    bool NodeReceivedBeforeAMarker(std::uint8_t cmd)
    {
        // Must differ from the commands callers ask about, here 253 and 200; otherwise the marker
        // itself would be found and taken for the forbidden telegram.
        constexpr std::uint8_t Marker = 201;
        Send({"--to", "4", std::to_string(Marker), "--wait", "0.1"});
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
        // The test still fails if the marker never arrives, so a dead line does not pass for one
        // on which nothing was sent.
        EXPECT_TRUE(testing::WaitUntil([&] { return NodeReceived(Marker); })) << node->Log();
        return NodeReceived(cmd);
    }

    // Declared before node, so it is destroyed after it.
    testing::WorkFolder folder;
    std::unique_ptr<testing::NodeProcess> node;
    // Time of the last Send only; the next call overwrites it.
    Clock::duration took{};
};

// Which program plays the far end of the line.
enum class Far { Node, AvrBus };

// One run of ostrel-send with the results it must give. NodeOptions go to the simulated node only;
// the firmware case ignores them.
struct Case {
    const char* Name;
    Far End;
    std::vector<std::string> NodeOptions;
    std::vector<std::string> Args;
    int Status;
    std::string Out;  // standard output, whole
    std::string Err;  // standard error, whole
};

// GoogleTest finds this by the type's namespace and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class SendTable : public SendFixture, public ::testing::WithParamInterface<Case> { };

TEST_P(SendTable, StatusAndLinesAreAsTheCaseSays)
{
    const Case& c = GetParam();
    if (c.End == Far::AvrBus) {
#ifdef OSTREL_AVRBUS_PATH
        ASSERT_TRUE(StartAvrBus());
#else
        // Leaves the test at once, so the Send below never runs without a far end.
        GTEST_SKIP() << "built without the AVR toolchain";
#endif
    } else {
        ASSERT_TRUE(StartNode(c.NodeOptions));
    }
    const auto outcome = Send(c.Args);
    // Status is empty when the run had to be given up at RunLimit, so this must come before the
    // dereference below.
    ASSERT_TRUE(outcome.Status) << "ostrel-send still running after " << RunLimit.count() << " s";
    EXPECT_EQ(*outcome.Status, c.Status) << outcome.Err;
    EXPECT_EQ(outcome.Out, c.Out);
    EXPECT_EQ(outcome.Err, c.Err);
}

const Case Cases[] = {
    {"RowRequestAnswered",
     Far::Node,
     {},
     {"--to", "4", "row-request", "0", "--wait", "10"},
     0,
     "from 4 to 1 cmd 16 row-request data 0 0 0 0 checksum 64 ok\n",
     ""},
    {"EchoAnsweredAsJson",
     Far::Node,
     {"--address", "5"},
     {"--to", "5", "--from", "2", "128", "1", "255", "85", "4", "--wait", "10", "--json"},
     0,
     R"({"from":5,"to":2,"cmd":128,"name":null,"data":[1,255,85,4],"checksum":125,"checksum_ok":true})"
     "\n",
     ""},
    {"SentWithoutWaiting", Far::Node, {}, {"--to", "4", "253"}, 0, "", ""},
    {"NoAnswerFromAnAbsentNode",
     Far::Node,
     {},
     {"--to", "9", "253", "--wait", "0.5"},
     1,
     "",
     "ostrel-send: no answer from 9 to 1 within 0.5 s\n"},
    {"AWrongChecksumIsNoAnswer",
     Far::Node,
     {"--wrong-checksum"},
     {"--to", "4", "253", "--wait", "0.5"},
     1,
     "from 4 to 1 cmd 253 auto data 1 0 0 0 checksum 173 wrong\n",
     "ostrel-send: no answer from 4 to 1 within 0.5 s; 1 with a wrong checksum\n"},
    {"ADataByteTooLarge",
     Far::Node,
     {},
     {"--to", "4", "128", "1", "2", "3", "256", "--wait", "1"},
     2,
     "",
     "ostrel-send: data byte 4 \"256\" is not a number from 0 to 255 (see --help)\n"},
    {"AnUnknownCommandName",
     Far::Node,
     {},
     {"--to", "4", "scan-of"},
     2,
     "",
     "ostrel-send: command \"scan-of\" is neither a number from 0 to 255 nor a command name (see --help)\n"},
    {"SettingsTheLineCannotHave",
     Far::Node,
     {},
     {"--to", "4", "253", "--port", "1", "--settings", "9600,X,8,1"},
     1,
     "",
     "ostrel-send: Unexpected error # 380 occured: Invalid property value: settings \"9600,X,8,1\": parity \"X\" is "
     "not one of N, E, O, M, S\n"},
    {"AWaitBeyondTheLongestIsRefused",
     Far::Node,
     {},
     {"--to", "4", "253", "--wait", "1e10"},
     2,
     "",
     "ostrel-send: --wait needs a number of seconds greater than 0 and at most 1000000, not \"1e10\" (see --help)\n"},
    {"AWaitTooLongForATimerIsRefused",
     Far::Node,
     {},
     {"--to", "4", "253", "--wait", "3000000"},
     2,
     "",
     "ostrel-send: --wait needs a number of seconds greater than 0 and at most 1000000, not \"3000000\" (see "
     "--help)\n"},
    {"AnAnswerOtherThanTheBussIsWaitedFor",
     Far::Node,
     {},
     {"--to", "4", "128", "1", "2", "3", "4", "--answer", "129", "--wait", "0.5"},
     1,
     "from 4 to 1 cmd 128 data 1 2 3 4 checksum 212 ok\n",
     "ostrel-send: no answer from 4 to 1 within 0.5 s\n"},
    {"FirmwareAnswersARowWrite",
     Far::AvrBus,
     {},
     {"--to", "4", "row-write", "1", "85", "255", "0", "7", "--wait", "10"},
     0,
     "from 4 to 1 cmd 17 row-request data 85 255 0 7 checksum 236 ok\n",
     ""},
    {"FirmwareAtAnotherAddressIsSilent",
     Far::AvrBus,
     {},
     {"--to", "5", "253", "--wait", "0.5"},
     1,
     "",
     "ostrel-send: no answer from 5 to 1 within 0.5 s\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SendTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The wait ends about when it was told to, not at the first byte nor much
// later; the bound above is generous for a loaded machine.
TEST_F(SendFixture, NoAnswerEndsAfterTheWait)
{
    ASSERT_TRUE(StartNode({}));
    const auto outcome = Send({"--to", "9", "253", "--wait", "1.5"});
    // Status is an optional; an empty one compares unequal to 1, so a run that was given up fails
    // here without being dereferenced.
    EXPECT_EQ(outcome.Status, 1) << outcome.Err;
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 15s);
}

TEST_F(SendFixture, WhatWasSentReachesTheNodeAndARefusalSendsNothing)
{
    ASSERT_TRUE(StartNode({}));
    // The first three data bytes are valid and only the fourth is out of range, so a telegram sent
    // before all words are checked would reach the log.
    EXPECT_EQ(Send({"--to", "4", "128", "1", "2", "3", "300"}).Status, 2);
    EXPECT_EQ(Send({"--to", "4", "auto"}).Status, 0);
    // Send returned without waiting for an answer, so the log may lag behind. Command 253 also
    // serves as the marker: once it is logged, a 128 sent before it would be there too.
    ASSERT_TRUE(node->WaitForLine(" in  " + testing::LoggedHex(4, 1, 253))) << node->Log();
    EXPECT_FALSE(NodeReceived(128)) << node->Log();
}

// Another program locked the device: refused, that program named, nothing sent.
TEST_F(SendFixture, AHeldPortIsRefusedWithItsHolder)
{
    ASSERT_TRUE(StartNode({}));
    const std::string device = std::filesystem::canonical(folder.Path() / "COM1").string();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto outcome = Send({"--to", "4", "253", "--wait", "1"});
    ::close(fd);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Err.rfind("ostrel-send: No contact with COM-Port  1: ./COM1 → " + device + ": held by process "
                                    + std::to_string(::getpid()) + " (",
                                0),
              0u)
        << outcome.Err;
    EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), 1) << outcome.Err;
    EXPECT_FALSE(NodeReceivedBeforeAMarker(253)) << node->Log();
}

// Ended while it waits: the port is closed first, its locks gone.
TEST_F(SendFixture, AnEndingSignalClosesThePortAndEndsTheWait)
{
    ASSERT_TRUE(StartNode({}));
    const std::string device = std::filesystem::canonical(folder.Path() / "COM1").string();
    // A command of its own for each, so that its sending is known to be done.
    const std::pair<int, std::uint8_t> runs[] = {{SIGINT, 201}, {SIGTERM, 202}, {SIGHUP, 203}};
    for (const auto& [signal, cmd] : runs) {
        // The longest wait there is: it waits, and its timer does not fire at once.
        testing::Child send(testing::Launch{{OSTREL_SEND_PATH, "--to", "9", std::to_string(cmd), "--wait", "1000000"},
                                            testing::EnvironmentWith({}),
                                            folder.Path(),
                                            folder.Path() / "send.out",
                                            folder.Path() / "send.err"});
        ASSERT_TRUE(node->WaitForLine(" in  " + testing::LoggedHex(9, 1, cmd), 10s)) << node->Log();
        send.Signal(signal);
        EXPECT_EQ(send.WaitForExit(10s), 1) << "signal " << signal;
        EXPECT_EQ(testing::FileText(folder.Path() / "send.err"),
                  "ostrel-send: ended by a signal; no answer from 9 to 1 within 1000000 s\n")
            << "signal " << signal;
        EXPECT_EQ(testing::LockFilesOf(device), std::vector<std::filesystem::path>{}) << "signal " << signal;
        EXPECT_TRUE(testing::FlocksOn(device).empty()) << "signal " << signal;
        std::filesystem::remove(folder.Path() / "send.err");
    }
}

// What the node answered an earlier run waited in the device when the port
// opened: it answers nothing sent now. A stopped node answers nothing.
TEST_F(SendFixture, OnlyWhatArrivesAfterTheSendAnswersIt)
{
    ASSERT_TRUE(StartNode({}));
    const auto answered = [&](std::uint8_t cmd) {
        return node->WaitForLine(" out " + testing::LoggedHex(1, 4, cmd, {cmd, 0, 0, 0}), 10s);
    };
    ASSERT_EQ(Send({"--to", "4", "128", "128"}).Status, 0);
    ASSERT_TRUE(answered(128)) << node->Log();
    const auto next = Send({"--to", "4", "129", "129", "--wait", "10"});
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(next.Out, EchoLine(129));

    ASSERT_EQ(Send({"--to", "4", "130", "130"}).Status, 0);
    ASSERT_TRUE(answered(130)) << node->Log();
    node->Signal(SIGSTOP);
    const auto stopped = Send({"--to", "4", "131", "131", "--wait", "0.5"});
    node->Signal(SIGCONT);
    EXPECT_EQ(stopped.Status, 1);
    EXPECT_EQ(stopped.Out, "");
    EXPECT_EQ(stopped.Err, "ostrel-send: no answer from 4 to 1 within 0.5 s\n");
    // Going on, the node answers 131 to nobody, and that waits in turn.
    ASSERT_TRUE(answered(131)) << node->Log();
    const auto after = Send({"--to", "4", "132", "132", "--wait", "10"});
    EXPECT_EQ(after.Status, 0) << after.Err;
    EXPECT_EQ(after.Out, EchoLine(132));
}

// While the node scans, scan rows come before the answer and after the send:
// each is printed as it comes, and the answer is the telegram that answers
// the command (or --answer's), last.
TEST_F(SendFixture, TheAnswerIsTheTelegramThatAnswersTheCommand)
{
    ASSERT_TRUE(StartNode({"--scan-rate", "1000"}));
    struct Asked {
        std::vector<std::string> Args;
        std::string Answer;  // the start of the last line
    };
    const Asked asked[] = {
        {{"scan-on"}, "from 4 to 1 cmd 255 scan-on data 0 0 0 1 checksum 174 ok\n"},
        {{"row-request", "2"}, "from 4 to 1 cmd 18 row-request data 0 0 0 0 checksum 66 ok\n"},
        {{"row-write", "1", "7", "7", "7", "7"}, "from 4 to 1 cmd 17 row-request data 7 7 7 7 checksum 65 ok\n"},
        {{"200", "1", "2", "3", "4", "--json"},
         R"({"from":4,"to":1,"cmd":200,"name":null,"data":[1,2,3,4],"checksum":156,"checksum_ok":true})"},
        {{"scan-on", "--answer", "scan-row 5"}, "from 4 to 1 cmd 25 scan-row data "},
        {{"scan-off"}, "from 4 to 1 cmd 254 scan-off data 0 0 0 0 checksum 174 ok\n"},
    };
    for (const auto& a : asked) {
        std::vector<std::string> args{"--to", "4", "--wait", "10"};
        args.insert(args.end(), a.Args.begin(), a.Args.end());
        const auto outcome = Send(args);
        EXPECT_EQ(outcome.Status, 0) << a.Args[0] << ": " << outcome.Err;
        const auto last = outcome.Out.rfind('\n', outcome.Out.size() - 2) + 1;
        EXPECT_EQ(outcome.Out.substr(last, a.Answer.size()), a.Answer) << outcome.Out;
        std::istringstream before(outcome.Out.substr(0, last));
        for (std::string line; std::getline(before, line);)
            EXPECT_TRUE(line.find("scan-row") != std::string::npos || line.find("scan-on") != std::string::npos)
                << a.Args[0] << ": " << line;
    }
}

// A script's expect waits for the answer to the send before it, as --wait
// does: the scan rows that come meanwhile are printed, not taken for it.
TEST_F(SendFixture, AScriptsExpectTakesTheAnswerToItsSend)
{
    ASSERT_TRUE(StartNode({"--scan-rate", "1000"}));
    folder.Write("scan.send",
                 "send scan-on\n"
                 "expect within 10\n"
                 "send row-request 2\n"
                 "expect within 10\n"
                 "send 200 1 2 3 4\n"
                 "expect data 1 2 3 4 within 10\n"
                 "send --to 9 253\n"
                 "expect within 0.3\n");
    const auto outcome = Send({"--to", "4", "--script", "scan.send"});
    EXPECT_EQ(outcome.Status, 1);
    const auto scanOn = outcome.Out.find("from 4 to 1 cmd 255 scan-on data 0 0 0 1 checksum 174 ok\n");
    const auto row = outcome.Out.find("from 4 to 1 cmd 18 row-request data 0 0 0 0 checksum 66 ok\n");
    const auto echo = outcome.Out.find("from 4 to 1 cmd 200 data 1 2 3 4 checksum 156 ok\n");
    EXPECT_NE(scanOn, std::string::npos) << outcome.Out;
    EXPECT_NE(echo, std::string::npos) << outcome.Out;
    EXPECT_LT(scanOn, row);
    EXPECT_LT(row, echo);
    const std::string notMet =
        "ostrel-send: line 8: expect within 0.3: not met; the last telegram to 1 was from 4 to 1 cmd ";
    EXPECT_EQ(outcome.Err.rfind(notMet, 0), 0u) << outcome.Err;
    EXPECT_NE(outcome.Err.find(" scan-row data "), std::string::npos) << outcome.Err;
}

// A time beyond the longest refuses the script before anything is sent.
TEST_F(SendFixture, AScriptTimeBeyondTheLongestIsRefused)
{
    ASSERT_TRUE(StartNode({}));
    const std::pair<std::string, std::string> steps[] = {{"sleep 1e300", "sleep"}, {"expect within 1e300", "within"}};
    for (const auto& [step, keyword] : steps) {
        folder.Write("long.send", "send 253\n" + step + "\n");
        const auto outcome = Send({"--to", "4", "--script", "long.send"});
        EXPECT_EQ(outcome.Status, 2) << step;
        EXPECT_EQ(outcome.Err,
                  "ostrel-send: script \"long.send\": line 2: " + keyword
                      + " needs a number of seconds greater than 0 and at most 1000000, not \"1e300\"\n");
    }
    EXPECT_FALSE(NodeReceivedBeforeAMarker(253)) << node->Log();
}

// ostrel-send itself, past its start, takes the ending signals.
bool CatchesEndingSignals(pid_t pid)
{
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) != OSTREL_SEND_PATH)
        return false;
    const auto sets = testing::SignalSetsOf(pid);
    return (sets.Caught & ~sets.Blocked & testing::EndingSignalSet()) == testing::EndingSignalSet();
}

// A script from a pipe left open, or from a FIFO nobody writes, is read
// until its end comes; an ending signal ends the reading at once, with the
// status of an ending signal, and nothing is sent.
TEST_F(SendFixture, AnEndingSignalEndsTheReadingOfTheScript)
{
    ASSERT_TRUE(StartNode({}));
    ASSERT_EQ(::mkfifo((folder.Path() / "script.fifo").c_str(), 0600), 0);
    const std::pair<int, std::string> readings[] = {{SIGINT, "-"}, {SIGTERM, "script.fifo"}, {SIGHUP, "-"}};
    for (const auto& [signal, script] : readings) {
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const std::string begun = "send 202\n";
        ASSERT_EQ(::write(pipe[1], begun.data(), begun.size()), static_cast<ssize_t>(begun.size()));
        testing::Child send(
            testing::Launch{{"/bin/sh", "-c", "exec \"$0\" --to 4 --script \"$1\" <&3", OSTREL_SEND_PATH, script},
                            testing::EnvironmentWith({}),
                            folder.Path(),
                            folder.Path() / "send.out",
                            folder.Path() / "send.err",
                            pipe[0]});
        ::close(pipe[0]);
        EXPECT_TRUE(testing::WaitUntil([&] { return CatchesEndingSignals(send.Pid()); })) << script;
        send.Signal(signal);
        EXPECT_EQ(send.WaitForExit(10s), 1) << script << ", signal " << signal;
        // The input ends: a program still reading it would send now.
        ::close(pipe[1]);
        EXPECT_EQ(testing::FileText(folder.Path() / "send.err"),
                  "ostrel-send: ended by a signal while reading the script \"" + script + "\"; nothing sent\n");
        std::filesystem::remove(folder.Path() / "send.err");
    }
    EXPECT_FALSE(NodeReceivedBeforeAMarker(202)) << node->Log();
}

TEST_F(SendFixture, WithoutConfigurationThePortMustBeGiven)
{
    ASSERT_TRUE(StartNode({}));
    // StartNode wrote the file, so it can only be removed now.
    std::filesystem::remove(folder.Path() / "ostrel.INT");
    const auto refused = Send({"--to", "4", "253"});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_NE(refused.Err.find("Cannot open the configuration file \"ostrel.INT\" in the folder"), std::string::npos)
        << refused.Err;
    // Port and settings together replace the COM1 line of the file; the port is still reached
    // through the link in the folder.
    const auto sent = Send({"--to", "4", "253", "--port", "1", "--settings", "9600,N,8,1", "--wait", "10"});
    EXPECT_EQ(sent.Status, 0) << sent.Err;
    EXPECT_EQ(sent.Out, "from 4 to 1 cmd 253 auto data 1 0 0 0 checksum 172 ok\n");
}

// The script stops at the expect that is not met, names its line and what
// came instead, and sends nothing after it.
TEST_F(SendFixture, AScriptStopsAtTheFailingLine)
{
    ASSERT_TRUE(StartNode({}));
    folder.Write("test.send",
                 "# a row, then a wrong expectation\n"
                 "send row-write 0 1 2 3 4\n"
                 "expect cmd row-request 0 from 4 data 1 2 3 4 within 5\n"
                 "expect cmd 16 data 9 9 9 9 within 0.3\n"
                 "send 200\n");
    const auto outcome = Send({"--to", "4", "--script", "test.send"});
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Out, "from 4 to 1 cmd 16 row-request data 1 2 3 4 checksum 68 ok\n");
    EXPECT_EQ(outcome.Err, "ostrel-send: line 4: expect cmd 16 data 9 9 9 9 within 0.3: not met; nothing came to 1\n");
    EXPECT_FALSE(NodeReceivedBeforeAMarker(200)) << node->Log();
}

TEST_F(SendFixture, AScriptFromStandardInputWithABadLineSendsNothing)
{
    ASSERT_TRUE(StartNode({}));
    const auto outcome =
        testing::Run({"/bin/sh", "-c",
                      "printf 'send --to 4 253\\nexpect cmd auto within 5\\nsend --to 4 1 2 3 4 5 6\\n' "
                      "| \"$0\" --script -",
                      OSTREL_SEND_PATH},
                     testing::EnvironmentWith({}), RunLimit);
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Err, "ostrel-send: script \"-\": line 3: at most 4 data bytes follow the command, not 5\n");
    EXPECT_FALSE(NodeReceivedBeforeAMarker(253)) << node->Log();
}

// Telegrams that come in one read right after the send each count, in the
// first pass of receiving too: the answer among them is found, and what
// came before it printed.
TEST(SendOnALine, EveryTelegramOfTheFirstReadCounts)
{
    testing::PtyPort port;
    port.WriteConfiguration("COM1 9600,N,8,1\r\n");
    const auto out = port.Folder().Path() / "send.out";
    testing::Child send(testing::Launch{{OSTREL_SEND_PATH, "--to", "4", "row-request", "2", "--wait", "10"},
                                        testing::EnvironmentWith({}),
                                        port.Folder().Path(),
                                        out,
                                        port.Folder().Path() / "send.err"});
    ASSERT_EQ(port.Line().ReadFor(wire::TelegramLength, 10s), testing::WireString(4, 1, 18));
    ASSERT_TRUE(port.Line().WriteAll(testing::WireString(1, 4, 20, {5, 5, 5, 5})
                                         + testing::WireString(1, 4, 18, {1, 2, 3, 4})
                                         + testing::WireString(1, 4, 21, {6, 6, 6, 6}),
                                     5s));
    EXPECT_EQ(send.WaitForExit(20s), 0) << testing::FileText(port.Folder().Path() / "send.err");
    EXPECT_EQ(testing::FileText(out),
              "from 4 to 1 cmd 20 scan-row data 5 5 5 5 checksum 68 ok\n"
              "from 4 to 1 cmd 18 row-request data 1 2 3 4 checksum 70 ok\n");
}

// tools/send/production_test.send passes on a node that behaves, and stops at
// its first expect on one whose every answer is spoiled.
#ifdef OSTREL_PRODUCTION_TEST
TEST_F(SendFixture, TheProductionTestPassesOnTheFirmware)
{
    ASSERT_TRUE(StartAvrBus());
    const auto outcome = Send({"--to", "4", "--script", OSTREL_PRODUCTION_TEST});
    EXPECT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");
    EXPECT_NE(outcome.Out.find("from 4 to 1 cmd 18 row-request data 255 0 255 0 checksum "), std::string::npos)
        << outcome.Out;
}

TEST_F(SendFixture, TheProductionTestFailsAtItsFirstExpectOnASpoiledNode)
{
    ASSERT_TRUE(StartNode({"--wrong-checksum"}));
    const auto outcome = Send({"--to", "4", "--script", OSTREL_PRODUCTION_TEST});
    EXPECT_EQ(outcome.Status, 1);
    // The answer has the expected command, 252, yet does not meet the expect, because its checksum
    // is wrong. The line number is that of the script, so adding lines above its first expect
    // changes this text.
    EXPECT_EQ(outcome.Err.rfind("ostrel-send: line 12: expect cmd manual within 0.5: not met; the last telegram to 1 "
                                "was from 4 to 1 cmd 252 manual data 0 0 0 0 checksum ",
                                0),
              0u)
        << outcome.Err;
}
#endif

}  // namespace
}  // namespace ostrel
