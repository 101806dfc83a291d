// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built ostrel-tap between a console and a device: the console in the
// test's process or the test's own end of the line, and the built
// ostrel-node or a pseudo-terminal of the test's. What it recorded is read
// back with Debian's tshark and the dissector.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>

#include "child.h"
#include "console_in_process.h"
#include "console_port.h"
#include "node_process.h"
#include "pty_port.h"
#include "tap_process.h"
#include "telegram.h"
#include "telegram_text.h"
#include "temp_folder.h"
#include "text_boxes.h"
#include "wait.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

using testing::Deadline;
using testing::Lines;
using testing::TapProcess;

Bytes Telegram(std::uint8_t dest, std::uint8_t src, std::uint8_t cmd, std::array<std::uint8_t, 4> data = {})
{
    const wire::Bytes t = wire::MakeTelegram(dest, src, cmd, data);
    return {t.begin(), t.end()};
}

// One record of a capture as tshark and the dissector show it.
struct Shown {
    std::string Direction;  // "in" or "out"
    std::string Kind;       // "0" telegram, "1" noise
    std::string Dest, Src, Cmd, Data, ChecksumStatus, Noise, Info, Expert, Collision;
    std::size_t Length = 0;  // the line's bytes in the record
};

struct Dissected {
    std::vector<Shown> Records;
    std::string Errors;
    std::optional<int> Status;
};

// One line of tshark's fields, in the order Dissect asks for them.
Shown ShownOf(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');)
        f.push_back(field);
    f.resize(12);
    const std::string way = f[0] == "0x00000001" ? "in" : f[0] == "0x00000002" ? "out" : "?" + f[0];
    // The record's first byte is its kind.
    const std::size_t length = f[11].empty() ? 0 : std::stoul(f[11]) - 1;
    return {way, f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], length};
}

// tshark prints "Running as user root ... could be dangerous" and runs the
// dissector all the same; only its standard output is read. environment:
// what to change in this process's for tshark.
Dissected Dissect(const std::filesystem::path& file, const std::string& dissector = OSTREL_DISSECTOR,
                  const std::vector<std::string>& environment = {})
{
    std::vector<std::string> argv{
        "tshark", "-X",          "lua_script:" + dissector, "-r", file.string(), "-T", "fields", "-E", "separator=|",
        "-E",     "occurrence=f"};
    for (const char* field : {"frame.packet_flags_direction", "ostrel.kind", "ostrel.dest", "ostrel.src", "ostrel.cmd",
                              "ostrel.data", "ostrel.checksum.status", "ostrel.noise", "_ws.col.Info",
                              "_ws.expert.message", "ostrel.collision", "frame.len"})
        argv.insert(argv.end(), {"-e", field});
    const auto outcome = testing::Run(argv, testing::EnvironmentWith(environment), 60s);
    Dissected d{{}, outcome.Err, outcome.Status};
    for (const std::string& line : Lines(outcome.Out))
        d.Records.push_back(ShownOf(line));
    return d;
}

// The telegrams the node logged, as the dissector shows their fields:
// "in" at the node is "out" at the console.
std::vector<std::string> NodeTelegrams(const std::vector<std::string>& log, const std::string& way)
{
    static const std::regex Logged(R"(^ *[0-9.]+ (in |out|bad) 55 (..) (..) (..) (.. .. .. ..) ..$)");
    std::vector<std::string> found;
    for (const std::string& line : log) {
        std::smatch m;
        if (!std::regex_match(line, m, Logged) || m[1] != way)
            continue;
        std::string data = m[5];
        std::transform(data.begin(), data.end(), data.begin(), ::tolower);
        found.push_back(std::to_string(std::stoi(m[2], nullptr, 16)) + " "
                        + std::to_string(std::stoi(m[3], nullptr, 16)) + " "
                        + std::to_string(std::stoi(m[4], nullptr, 16)) + " " + data);
    }
    return found;
}

// The bytes of a direction's records, telegrams and noise alike.
std::size_t RecordedBytes(const Dissected& d, const std::string& way)
{
    std::size_t bytes = 0;
    for (const Shown& r : d.Records)
        bytes += r.Direction == way ? r.Length : 0;
    return bytes;
}

// Telegrams numbered from 0 on in their data bytes, big-endian, as a
// node's flood sends them.
Bytes Flood(std::uint8_t dest, std::uint8_t src, std::uint32_t count)
{
    Bytes flood;
    for (std::uint32_t n = 0; n < count; ++n) {
        const Bytes t = Telegram(dest, src, 20,
                                 {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                  static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        flood.insert(flood.end(), t.begin(), t.end());
    }
    return flood;
}

// The whole telegrams of a received stream that began with one, as the
// dissector shows their fields.
std::vector<std::string> Received(const Bytes& line)
{
    std::vector<std::string> found;
    for (std::size_t at = 0; at + 9 <= line.size(); at += 9) {
        char data[16];
        std::snprintf(data, sizeof data, "%02x %02x %02x %02x", line[at + 4], line[at + 5], line[at + 6], line[at + 7]);
        found.push_back(std::to_string(line[at + 1]) + " " + std::to_string(line[at + 2]) + " "
                        + std::to_string(line[at + 3]) + " " + data);
    }
    return found;
}

std::vector<std::string> TapTelegrams(const Dissected& d, const std::string& way)
{
    std::vector<std::string> found;
    for (const Shown& r : d.Records)
        if (r.Direction == way && r.Kind == "0")
            found.push_back(r.Dest + " " + r.Src + " " + r.Cmd + " " + r.Data);
    return found;
}

// The tap between the console in this process and the built node.
class TapBetweenConsoleAndNode : public testing::ConsoleInProcess {
protected:
    ~TapBetweenConsoleAndNode() override { form.reset(); }

    ::testing::AssertionResult Start(const std::vector<std::string>& nodeOptions)
    {
        node = std::make_unique<testing::NodeProcess>(OSTREL_NODE_PATH, nodeFolder.Path(),
                                                      testing::BehindLink(nodeFolder.Path() / "COM1", nodeOptions));
        if (auto ready = node->Ready(); !ready)
            return ready;
        tap = std::make_unique<TapProcess>(folder.Path(),
                                           std::vector<std::string>{"--pcapng", capture.string(), "--text", "--link",
                                                                    (folder.Path() / "COM1").string(),
                                                                    (nodeFolder.Path() / "COM1").string()});
        if (!tap->Ready())
            return ::testing::AssertionFailure() << "no ready line from ostrel-tap: " << tap->Errors();
        return StartConsole("115200,N,8,1");
    }

    testing::TempFolder nodeFolder;
    std::filesystem::path capture = folder.Path() / "line.pcapng";
    std::unique_ptr<testing::NodeProcess> node;
    std::unique_ptr<TapProcess> tap;
};

// A row request, Scan ON and OFF, and the node's noise before each of its
// telegrams: the capture holds every telegram the node took and sent, in
// order, each the right way, noise as noise, and the text lines say the same.
TEST_F(TapBetweenConsoleAndNode, EveryTelegramBothWaysInOrder)
{
    ASSERT_TRUE(Start({"--scan-rate", "100", "--noise", "--seed", "7"}));
    ASSERT_TRUE(Click("RE00"));
    ASSERT_TRUE(RunUntil([&] { return ShownText(*form->Controls().rCMD) == "16"; })) << "no answer to R00";
    ASSERT_TRUE(Click("Scan_on"));
    ASSERT_TRUE(RunUntil([&] { return !Row(6).contains("---"); })) << "no scan through the tap";
    ASSERT_TRUE(Click("Scan_off"));
    ASSERT_TRUE(RunUntil([&] { return ShownText(*form->Controls().rCMD) == "254"; })) << "no answer to Scan OFF";
    RunFor(200ms);
    ASSERT_EQ(tap->End(SIGINT), 0) << tap->Errors();
    ASSERT_EQ(node->Terminate(), 0);

    const Dissected d = Dissect(capture);
    ASSERT_EQ(d.Status, 0) << d.Errors;
    const auto log = node->LogLines();
    const auto sent = TapTelegrams(d, "out");
    EXPECT_EQ(sent, NodeTelegrams(log, "in ")) << node->Log();
    EXPECT_EQ(sent, (std::vector<std::string>{"4 1 16 00 00 00 00", "4 1 255 00 00 00 00", "4 1 254 00 00 00 00"}));
    const auto answers = TapTelegrams(d, "in");
    EXPECT_EQ(answers, NodeTelegrams(log, "out")) << node->Log();
    ASSERT_GE(answers.size(), 5u);
    EXPECT_EQ(answers.front(), "1 4 16 00 00 00 00");

    std::size_t noise = 0;
    for (const Shown& r : d.Records) {
        if (r.Kind == "1") {
            ++noise;
            EXPECT_EQ(r.Direction, "in") << "the console sends no noise";
            EXPECT_TRUE(r.Info.starts_with("Noise, ")) << r.Info;
            EXPECT_EQ(r.Noise.find("55"), std::string::npos) << "--noise sends no start byte: " << r.Noise;
            continue;
        }
        EXPECT_EQ(r.ChecksumStatus, "1") << r.Info;
        EXPECT_EQ(r.Expert, "") << r.Info;
    }
    EXPECT_GT(noise, 0u) << "the node's noise is missing";

    const auto text = Lines(tap->Out());
    EXPECT_EQ(text.size(), d.Records.size());
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.front().ends_with(" out to 4 from 1 cmd 16 row-request data 0 0 0 0 checksum ok")) << text.front();
    EXPECT_TRUE(std::ranges::any_of(text, [](const std::string& l) { return l.find(" cmd 255 scan-on ") != l.npos; }));
}

TEST_F(TapBetweenConsoleAndNode, TheConsolesSettingsReachTheDevice)
{
    Pty device = testing::OpenPty();
    tap = std::make_unique<TapProcess>(folder.Path(),
                                       std::vector<std::string>{"--settings", "9600,N,8,1", "--link",
                                                                (folder.Path() / "COM1").string(), device.SlaveName()});
    ASSERT_TRUE(tap->Ready()) << tap->Errors();
    termios line{};
    ASSERT_EQ(::tcgetattr(device.Slave(), &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), B9600);

    ASSERT_TRUE(StartConsole("19200,E,7,2"));
    // A pseudo-terminal keeps 8 data bits without parity whatever it is
    // told; the speed and the stop bits show what the tap set.
    ASSERT_TRUE(tap->SaysOnError("line set to 19200,E,7,2")) << tap->Errors();
    ASSERT_EQ(::tcgetattr(device.Slave(), &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tap->End(SIGTERM), 0);
}

// A bus folder whose COM1 leads to the adapter, a pseudo-terminal of the
// test's, with the tap started there as the README starts it and the
// console in the test's process.
class TapInABusFolder : public testing::ConsoleInProcess {
protected:
    ~TapInABusFolder() override { form.reset(); }

    std::unique_ptr<TapProcess> StartTap() const
    {
        return std::make_unique<TapProcess>(folder.Path(), std::vector<std::string>{"COM1"});
    }

    Pty adapter = testing::OpenPty();
    std::filesystem::path com1 = folder.Path() / "COM1";
    std::filesystem::path kept = folder.Path() / "COM1.before-ostrel-tap";
};

// A tap killed with SIGKILL cannot put the link back, but has kept it
// beside the one it left. The console, which writes nothing, says how to
// put it back; the next tap puts it back, stands in for it, and at its end
// leaves the folder as it was before the first.
TEST_F(TapInABusFolder, AfterSigkillTheConsoleSaysHowToMendTheFolderAndTheNextTapMendsIt)
{
    folder.Link("COM1", adapter.SlaveName());
    const auto killed = StartTap();
    ASSERT_TRUE(killed->Ready()) << killed->Errors();
    const auto left = std::filesystem::read_symlink(com1);
    EXPECT_EQ(killed->End(SIGKILL), 128 + SIGKILL);
    EXPECT_EQ(std::filesystem::read_symlink(kept), adapter.SlaveName()) << "the link to the adapter is lost";

    EXPECT_FALSE(StartConsole("9600,N,8,1"));
    ASSERT_FALSE(boxes.Details.isEmpty());
    const std::string note = "COM1.before-ostrel-tap beside it is the link that was there (→ " + adapter.SlaveName()
        + "), kept by an ostrel-tap that did not end: ostrel-tap COM1 puts it back, as does mv "
          "COM1.before-ostrel-tap COM1";
    EXPECT_TRUE(boxes.Details.back().toStdString().ends_with(note)) << boxes.Details.back().toStdString();
    EXPECT_EQ(std::filesystem::read_symlink(com1), left) << "the console changed the folder";
    form.reset();

    std::filesystem::remove(folder.Path() / "tap.err");
    const auto next = StartTap();
    ASSERT_TRUE(next->Ready()) << next->Errors();
    EXPECT_TRUE(next->Errors().starts_with("ostrel-tap: put back ./COM1 → " + adapter.SlaveName()
                                           + ", kept as ./COM1.before-ostrel-tap by an ostrel-tap that did not end\n"))
        << next->Errors();
    ASSERT_TRUE(StartConsole("9600,N,8,1"));
    ASSERT_TRUE(Click("RE00"));
    EXPECT_EQ(adapter.ReadFor(9, Deadline), testing::WireString(4, 1, 16));
    form.reset();
    EXPECT_EQ(next->End(SIGTERM), 0) << next->Errors();
    EXPECT_EQ(std::filesystem::read_symlink(com1), adapter.SlaveName());
    EXPECT_FALSE(std::filesystem::is_symlink(kept));
}

// The tap between the test's two ends of the line: the console's, through
// the tap's link, and the device's, a pseudo-terminal of the test's.
class TapBetweenEnds : public ::testing::Test {
protected:
    ::testing::AssertionResult Start(std::vector<std::string> options)
    {
        options.insert(options.end(), {"--link", link.string(), device.SlaveName()});
        tap.reset();
        std::filesystem::remove(folder.Path() / "tap.err");
        tap = std::make_unique<TapProcess>(folder.Path(), options);
        if (!tap->Ready())
            return ::testing::AssertionFailure() << "no ready line from ostrel-tap: " << tap->Errors();
        console = std::make_unique<testing::ConsolePort>(link);
        if (!console->IsOpen())
            return ::testing::AssertionFailure() << "cannot open " << link;
        return ::testing::AssertionSuccess();
    }

    // Bytes from the device reach the console unchanged, and back.
    void PassBothWays(const Bytes& toConsole, const Bytes& toDevice)
    {
        const std::string fromDevice(toConsole.begin(), toConsole.end());
        ASSERT_TRUE(device.WriteAll(fromDevice, 2s));
        EXPECT_EQ(console->Read(toConsole.size(), Clock::now() + Deadline), toConsole);
        ASSERT_TRUE(console->Write(toDevice));
        EXPECT_EQ(device.ReadFor(toDevice.size(), Deadline), std::string(toDevice.begin(), toDevice.end()));
    }

    testing::TempFolder folder;
    std::filesystem::path link = folder.Path() / "COM1";
    std::filesystem::path capture = folder.Path() / "line.pcapng";
    Pty device = testing::OpenPty();
    std::unique_ptr<TapProcess> tap;
    std::unique_ptr<testing::ConsolePort> console;
};

TEST_F(TapBetweenEnds, NoiseAndAWrongChecksumAreFlagged)
{
    ASSERT_TRUE(Start({"--pcapng", capture.string()}));
    Bytes wrong = Telegram(1, 4, 128, {1, 2, 3, 4});
    wrong.back() ^= 0x01;
    Bytes line{0x01, 0x02, 0xff};
    line.insert(line.end(), wrong.begin(), wrong.end());
    const Bytes good = Telegram(1, 4, 16, {7, 8, 9, 10});
    line.insert(line.end(), good.begin(), good.end());
    ASSERT_NO_FATAL_FAILURE(PassBothWays(line, Telegram(4, 1, 253)));
    ASSERT_EQ(tap->End(SIGINT), 0) << tap->Errors();

    const Dissected d = Dissect(capture);
    ASSERT_EQ(d.Status, 0) << d.Errors;
    ASSERT_EQ(d.Records.size(), 4u) << d.Errors;
    const Shown& noise = d.Records[0];
    EXPECT_EQ(noise.Direction, "in");
    EXPECT_EQ(noise.Kind, "1");
    EXPECT_EQ(noise.Noise, "01 02 ff");
    EXPECT_EQ(noise.Info, "Noise, 3 bytes");
    EXPECT_EQ(noise.Expert, "Bytes that frame into no telegram");
    const Shown& bad = d.Records[1];
    EXPECT_EQ(bad.Kind, "0");
    EXPECT_EQ(bad.Cmd, "128");
    EXPECT_EQ(bad.ChecksumStatus, "0");
    EXPECT_EQ(bad.Expert, "Wrong checksum");
    EXPECT_EQ(bad.Info, "4 → 1 command 128 01 02 03 04 [wrong checksum]");
    const Shown& answer = d.Records[2];
    EXPECT_EQ(answer.Info, "4 → 1 row-request (16) 07 08 09 0A");
    EXPECT_EQ(answer.ChecksumStatus, "1");
    EXPECT_EQ(answer.Expert, "");
    const Shown& sent = d.Records[3];
    EXPECT_EQ(sent.Direction, "out");
    EXPECT_EQ(sent.Dest + " " + sent.Src + " " + sent.Cmd + " " + sent.Data, "4 1 253 00 00 00 00");
    EXPECT_EQ(sent.Info, "1 → 4 auto (253) 00 00 00 00");
}

// The dissector the help names, also with a copy in a plugin folder, as the
// package puts one into Wireshark's: the records are shown with the
// command names, and neither copy fails to load.
TEST_F(TapBetweenEnds, TheDissectorTheHelpNamesWorksBesideACopyInAPluginFolder)
{
    const auto help = testing::Run({OSTREL_TAP_PATH, "--help"}, testing::EnvironmentWith({}), Deadline);
    std::smatch named;
    ASSERT_TRUE(std::regex_search(help.Out, named, std::regex("tshark -X lua_script:(\\S+) -r FILE"))) << help.Out;
    const std::string dissector = named[1];
    // Wireshark's personal Lua plugin folder, under HOME.
    const auto home = folder.Path() / "home";
    const auto plugins = home / ".local/lib/wireshark/plugins";
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(dissector, plugins / "ostrel.lua");

    ASSERT_TRUE(Start({"--pcapng", capture.string()}));
    ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 16, {7, 8, 9, 10}), Telegram(4, 1, 253)));
    ASSERT_EQ(tap->End(SIGINT), 0) << tap->Errors();
    const Dissected d = Dissect(capture, dissector, {"HOME=" + home.string()});
    ASSERT_EQ(d.Status, 0) << d.Errors;
    EXPECT_EQ(d.Errors.find("Lua"), std::string::npos) << d.Errors;
    ASSERT_EQ(d.Records.size(), 2u) << d.Errors;
    EXPECT_EQ(d.Records[0].Info, "4 → 1 row-request (16) 07 08 09 0A");
    EXPECT_EQ(d.Records[1].Info, "1 → 4 auto (253) 00 00 00 00");
}

// The capture file is made new. Whatever is at its path already is refused
// with one line and status 2 before the tap publishes its link, and is
// left as it was: a FIFO is not waited on, a link is not written through,
// a regular file is kept unless --force.
TEST_F(TapBetweenEnds, WhatIsAtTheCapturesPathIsRefusedAndLeftAsItWas)
{
    const auto target = folder.Path() / "notes.txt";
    folder.Write("notes.txt", "someone's notes\n");
    const std::string throughALink = "it is a symbolic link; a capture is not written through one";
    using Options = std::vector<std::string>;
    const std::vector<Options> withAndWithoutForce{{}, {"--force"}};
    struct Case {
        const char* Name;
        std::function<void()> Make;
        std::string Reason;
        std::vector<Options> RefusedWith;
    };
    const std::vector<Case> cases{
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(capture.c_str(), 0600), 0); },
         "it is a FIFO (named pipe), not a regular file", withAndWithoutForce},
        {"a link to a file", [&] { std::filesystem::create_symlink(target, capture); }, throughALink,
         withAndWithoutForce},
        {"a link to nothing", [&] { std::filesystem::create_symlink(folder.Path() / "nothing", capture); },
         throughALink, withAndWithoutForce},
        {"a regular file",
         [&] { folder.Write(capture.filename().string(), "an older capture\n"); },
         "it exists; --force replaces it",
         {{}}},
    };
    for (const Case& c : cases) {
        for (Options args : c.RefusedWith) {
            SCOPED_TRACE(std::string(c.Name) + (args.empty() ? "" : ", --force"));
            std::filesystem::remove(capture);
            std::filesystem::remove(folder.Path() / "tap.err");
            ASSERT_NO_FATAL_FAILURE(c.Make());
            const auto before = std::filesystem::symlink_status(capture).type();
            args.insert(args.end(), {"--pcapng", capture.string(), "--link", link.string(), device.SlaveName()});
            TapProcess refused(folder.Path(), args);
            EXPECT_EQ(refused.Exit(), 2);
            EXPECT_EQ(refused.Errors(),
                      "ostrel-tap: cannot write " + capture.string() + ": " + c.Reason + " (see --help)\n");
            EXPECT_EQ(std::filesystem::symlink_status(capture).type(), before);
            EXPECT_EQ(testing::FileText(target), "someone's notes\n");
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "nothing"));
            EXPECT_FALSE(std::filesystem::is_symlink(link));
        }
    }
    EXPECT_EQ(testing::FileText(capture), "an older capture\n");

    ASSERT_TRUE(Start({"--force", "--pcapng", capture.string()}));
    ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 16), Telegram(4, 1, 16)));
    ASSERT_EQ(tap->End(SIGTERM), 0) << tap->Errors();
    const Dissected d = Dissect(capture);
    ASSERT_EQ(d.Status, 0) << d.Errors;
    EXPECT_EQ(TapTelegrams(d, "in"), std::vector<std::string>{"1 4 16 00 00 00 00"});
}

// Each ending signal closes the file whole: tshark reads every record and
// finds nothing cut short.
TEST_F(TapBetweenEnds, TheFileStaysValidAfterEachEndingSignal)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        std::filesystem::remove(capture);
        ASSERT_TRUE(Start({"--pcapng", capture.string()}));
        ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 20, {4, 4, 4, 4}), Telegram(4, 1, 16)));
        console.reset();
        EXPECT_EQ(tap->End(signal), 0) << tap->Errors();
        EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link outlived the tap";
        const Dissected d = Dissect(capture);
        EXPECT_EQ(d.Status, 0) << d.Errors;
        EXPECT_EQ(d.Errors.find("cut short"), std::string::npos) << d.Errors;
        EXPECT_EQ(TapTelegrams(d, "in"), std::vector<std::string>{"1 4 20 04 04 04 04"});
        EXPECT_EQ(TapTelegrams(d, "out"), std::vector<std::string>{"4 1 16 00 00 00 00"});
    }
}

TEST_F(TapBetweenEnds, AfterItsFolderIsRemovedTheBytesStillFlow)
{
    const auto captureFolder = folder.Path() / "captures";
    std::filesystem::create_directory(captureFolder);
    const auto file = captureFolder / "line.pcapng";
    ASSERT_TRUE(Start({"--pcapng", file.string()}));
    ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 16), Telegram(4, 1, 16)));
    std::filesystem::remove_all(captureFolder);
    ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 17), Telegram(4, 1, 17)));
    EXPECT_TRUE(tap->SaysOnError("ostrel-tap: capture stopped: " + file.string() + " was removed; the bytes go on"))
        << tap->Errors();
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 20, {1, 2, 3, 4}), Telegram(4, 1, 255)));
    const auto errors = Lines(tap->Errors());
    EXPECT_EQ(std::ranges::count_if(errors, [](const std::string& l) { return l.find("stopped") != l.npos; }), 1)
        << "one line for the stop: " << tap->Errors();
    EXPECT_EQ(tap->End(SIGINT), 0);
}

// Standard output a pipe nobody reads: the text lines wait, then stop, and
// the bytes go on all the while.
TEST_F(TapBetweenEnds, AReaderThatStopsReadingHoldsUpNothing)
{
    const auto pipe = folder.Path() / "lines";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    tap = std::make_unique<TapProcess>(
        folder.Path(), std::vector<std::string>{"--text", "--link", link.string(), device.SlaveName()}, pipe);
    ASSERT_TRUE(tap->Ready()) << tap->Errors();
    console = std::make_unique<testing::ConsolePort>(link);
    Bytes burst;
    for (std::uint32_t n = 0; n < 100; ++n) {
        const Bytes t = Telegram(1, 4, 20, {0, 0, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        burst.insert(burst.end(), t.begin(), t.end());
    }
    // About 75 bytes of text a telegram: 4 MiB after some 56,000 of them.
    for (int i = 0; i < 700 && !tap->SaysOnError("text output stopped", 0ms); ++i)
        ASSERT_NO_FATAL_FAILURE(PassBothWays(burst, Telegram(4, 1, 16)));
    EXPECT_TRUE(tap->SaysOnError(
        "ostrel-tap: text output stopped: standard output took no lines for 4 MiB of them; the bytes go on"))
        << tap->Errors();
    ASSERT_NO_FATAL_FAILURE(PassBothWays(burst, Telegram(4, 1, 255)));
    EXPECT_EQ(tap->End(SIGINT), 0);
    ::close(reader);
}

// A flood both ways, each far end reading behind it or not at all, and the
// ending signal in the middle of it: the capture holds exactly what each
// far end received, and standard error says how much more the tap had
// read. What the console had not read yet is taken back from it.
TEST_F(TapBetweenEnds, AfterASignalMidFloodTheCaptureHoldsWhatEachFarEndReceived)
{
    ASSERT_TRUE(Start({"--pcapng", capture.string()}));
    // More each way than the tap and the pseudo-terminals around it hold,
    // with the console reading 3,000 of the telegrams and the device none.
    const Bytes in = Flood(1, 4, 12000);
    const Bytes out = Flood(4, 1, 10000);
    constexpr std::size_t ConsoleReads = 27000;
    std::size_t intoDevice = 0;
    std::size_t intoConsole = 0;
    Bytes atConsole;
    testing::WaitUntil([&] {
        intoDevice += device.Write(std::span(in).subspan(intoDevice)).Value();
        intoConsole += console->WriteWhatFits(std::span(out).subspan(intoConsole));
        const auto got = console->Read(ConsoleReads - atConsole.size(), Clock::now());
        atConsole.insert(atConsole.end(), got.begin(), got.end());
        return intoDevice == in.size() && intoConsole == out.size() && atConsole.size() == ConsoleReads;
    });
    ASSERT_EQ(tap->End(SIGTERM), 0) << tap->Errors();

    const auto rest = console->Read(in.size(), Clock::now() + Deadline);
    atConsole.insert(atConsole.end(), rest.begin(), rest.end());
    EXPECT_TRUE(console->HungUp());
    // All the tap passed on waits in the device's line.
    std::string atDevice;
    std::array<std::uint8_t, 4096> waiting{};
    for (auto n = device.Read(waiting); n && n.Value() > 0; n = device.Read(waiting))
        atDevice.append(reinterpret_cast<const char*>(waiting.data()), n.Value());
    // What the tap never read of the device's bytes is still in its line.
    ::fcntl(device.Slave(), F_SETFL, ::fcntl(device.Slave(), F_GETFL) | O_NONBLOCK);
    std::size_t unread = 0;
    std::array<char, 4096> chunk{};
    for (ssize_t n = 0; (n = ::read(device.Slave(), chunk.data(), chunk.size())) > 0;)
        unread += static_cast<std::size_t>(n);

    const Dissected d = Dissect(capture);
    ASSERT_EQ(d.Status, 0) << d.Errors;
    EXPECT_EQ(RecordedBytes(d, "in"), atConsole.size());
    EXPECT_EQ(TapTelegrams(d, "in"), Received(atConsole));
    EXPECT_EQ(RecordedBytes(d, "out"), atDevice.size());
    EXPECT_EQ(TapTelegrams(d, "out"), Received(Bytes(atDevice.begin(), atDevice.end())));
    std::smatch told;
    const std::string errors = tap->Errors();
    ASSERT_TRUE(std::regex_search(errors, told,
                                  std::regex("ostrel-tap: at the end, ([0-9]+) bytes read from the device had "
                                             "not reached the console, and ([0-9]+) bytes read from the console had "
                                             "not reached the device; they are not recorded\n")))
        << errors;
    EXPECT_EQ(std::stoul(told[1]), intoDevice - unread - atConsole.size());
    EXPECT_LE(std::stoul(told[2]), intoConsole - atDevice.size());
}

// In a bus folder whose COM1 leads to the adapter, the tap takes the
// link's place while it runs and puts it back at the end.
TEST_F(TapBetweenEnds, InABusFolderTheLinkToTheAdapterIsPutBack)
{
    folder.Link("COM1", device.SlaveName());
    tap = std::make_unique<TapProcess>(folder.Path(), std::vector<std::string>{"--link", link.string(), link.string()});
    ASSERT_TRUE(tap->Ready()) << tap->Errors();
    EXPECT_NE(std::filesystem::read_symlink(link), device.SlaveName());
    console = std::make_unique<testing::ConsolePort>(link);
    ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 16), Telegram(4, 1, 16)));
    console.reset();
    EXPECT_EQ(tap->End(SIGTERM), 0) << tap->Errors();
    EXPECT_EQ(std::filesystem::read_symlink(link), device.SlaveName());
}

// What a tap that did not end can leave in a bus folder, at each step of
// taking the link's place: the next tap started there mends it and runs,
// and leaves the link to the adapter where it was when it ends. Or, when
// it cannot tell the link it found is a dead tap's, refuses to start and
// leaves both as they are.
TEST_F(TapBetweenEnds, TheNextTapMendsTheFolderATapLeftOrLeavesItAlone)
{
    const auto kept = folder.Path() / "COM1.before-ostrel-tap";
    const auto halfMade = folder.Path() / "COM1.ostrel-tap-new";
    Pty another = testing::OpenPty();
    struct Left {
        const char* Name;
        std::function<void()> Make;
        bool Mended;
        std::string Says;
    };
    const std::vector<Left> cases{
        {"the link kept, not yet replaced",
         [&] {
             folder.Link("COM1", device.SlaveName());
             folder.Link(kept.filename(), device.SlaveName());
         },
         true, ""},
        {"the tap's link half made",
         [&] {
             folder.Link("COM1", device.SlaveName());
             folder.Link(halfMade.filename(), "/dev/pts/4095");
         },
         true, ""},
        {"COM1 removed since", [&] { folder.Link(kept.filename(), device.SlaveName()); }, true,
         "ostrel-tap: put back " + link.string() + " → " + device.SlaveName() + ", kept as " + kept.string()
             + " by an ostrel-tap that did not end\n"},
        {"COM1 pointed elsewhere since",
         [&] {
             folder.Link(kept.filename(), device.SlaveName());
             folder.Link("COM1", another.SlaveName());
         },
         false,
         "ostrel-tap: " + kept.string() + " is there, the link an ostrel-tap keeps while it stands in for "
             + link.string() + ", and " + link.string()
             + " is not the link of a tap that is gone: another tap runs here, or " + link.string()
             + " was changed since; end that tap, or put back or remove " + kept.string() + "\n"},
    };
    for (const Left& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& entry : {link, kept, halfMade})
            std::filesystem::remove(entry);
        std::filesystem::remove(folder.Path() / "tap.err");
        c.Make();
        tap = std::make_unique<TapProcess>(folder.Path(),
                                           std::vector<std::string>{"--link", link.string(), link.string()});
        if (!c.Mended) {
            EXPECT_EQ(tap->Exit(), 1);
            EXPECT_EQ(tap->Errors(), c.Says);
            EXPECT_EQ(std::filesystem::read_symlink(link), another.SlaveName());
            EXPECT_EQ(std::filesystem::read_symlink(kept), device.SlaveName());
            continue;
        }
        ASSERT_TRUE(tap->Ready()) << tap->Errors();
        EXPECT_TRUE(tap->Errors().starts_with(c.Says)) << tap->Errors();
        EXPECT_FALSE(std::filesystem::is_symlink(halfMade));
        console = std::make_unique<testing::ConsolePort>(link);
        ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 16), Telegram(4, 1, 16)));
        console.reset();
        EXPECT_EQ(tap->End(SIGTERM), 0) << tap->Errors();
        EXPECT_EQ(std::filesystem::read_symlink(link), device.SlaveName());
        EXPECT_FALSE(std::filesystem::is_symlink(kept));
    }
}

// A second tap in the folder of one that runs leaves it alone: its link,
// the link it keeps, and the bytes it passes.
TEST_F(TapBetweenEnds, ASecondTapLeavesARunningOneAlone)
{
    folder.Link("COM1", device.SlaveName());
    ASSERT_TRUE(Start({}));
    const auto tapsLink = std::filesystem::read_symlink(link);
    TapProcess second(folder.Path(), {"--link", link.string(), link.string()});
    EXPECT_EQ(second.Exit(), 1);
    EXPECT_NE(second.Errors().find("another tap runs here"), std::string::npos) << second.Errors();
    EXPECT_EQ(std::filesystem::read_symlink(link), tapsLink);
    EXPECT_EQ(std::filesystem::read_symlink(folder.Path() / "COM1.before-ostrel-tap"), device.SlaveName());
    ASSERT_NO_FATAL_FAILURE(PassBothWays(Telegram(1, 4, 16), Telegram(4, 1, 16)));
    console.reset();
    EXPECT_EQ(tap->End(SIGTERM), 0) << tap->Errors();
    EXPECT_EQ(std::filesystem::read_symlink(link), device.SlaveName());
}

// The holder keeps the device locked until its standard input closes.
TEST_F(TapBetweenEnds, ADeviceAnotherProgramHoldsIsRefused)
{
    QProcess holder;
    holder.start(PORT_HOLDER, {"--flock", QString::fromStdString(device.SlaveName())});
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.errorString().toStdString();
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "locked");
    TapProcess refused(folder.Path(), {"--link", link.string(), device.SlaveName()});
    EXPECT_EQ(refused.Exit(), 1);
    // The kernel keeps the first 15 characters of a program's name.
    EXPECT_EQ(refused.Errors(),
              "ostrel-tap: " + device.SlaveName() + ": held by process " + std::to_string(holder.processId())
                  + " (serial_port_hol)\n");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(10000));
}

// Listening only: no link for a console, nothing ever written to the
// device, every record inbound.
TEST_F(TapBetweenEnds, ListeningSendsNothing)
{
    TapProcess listener(folder.Path(), {"--listen", device.SlaveName(), "--text"});
    ASSERT_TRUE(listener.SaysOnError("ostrel-tap: listening to " + device.SlaveName())) << listener.Errors();
    EXPECT_FALSE(std::filesystem::exists(link));
    const Bytes t = Telegram(5, 4, 16, {1, 2, 3, 4});
    ASSERT_TRUE(device.WriteAll(std::string(t.begin(), t.end()), 2s));
    ASSERT_TRUE(testing::WaitUntil([&] { return !listener.Out().empty(); })) << listener.Errors();
    EXPECT_TRUE(listener.Out().ends_with(" in to 5 from 4 cmd 16 row-request data 1 2 3 4 checksum ok\n"))
        << listener.Out();
    EXPECT_EQ(listener.End(SIGINT), 0);
    EXPECT_EQ(device.ReadFor(1, 100ms), "") << "the listener wrote to the device";
}

// The simulated lines write the same records: what the console sent is
// outbound, what it heard inbound.
TEST(TapOfTheSimulatedNode, ItsLineIsCapturedAsTheTapCapturesIt)
{
    testing::TempFolder folder;
    const auto capture = folder.Path() / "node.pcapng";
    testing::NodeProcess node(OSTREL_NODE_PATH, folder.Path(),
                              testing::BehindLink(folder.Path() / "COM1", {"--noise", "--pcapng", capture.string()}));
    ASSERT_TRUE(node.Ready());
    testing::ConsolePort console(folder.Path() / "COM1");
    ASSERT_TRUE(console.IsOpen());
    ASSERT_TRUE(console.Write(Telegram(4, 1, 16)));
    ASSERT_TRUE(node.WaitForLine(" out 55 01 04 10")) << node.Log();
    ASSERT_EQ(node.Terminate(), 0) << node.Errors();

    const Dissected d = Dissect(capture);
    ASSERT_EQ(d.Status, 0) << d.Errors;
    EXPECT_EQ(TapTelegrams(d, "out"), std::vector<std::string>{"4 1 16 00 00 00 00"});
    EXPECT_EQ(TapTelegrams(d, "in"), std::vector<std::string>{"1 4 16 00 00 00 00"});
    EXPECT_TRUE(std::ranges::any_of(d.Records, [](const Shown& r) { return r.Kind == "1" && r.Direction == "in"; }))
        << "--noise before the answer is missing";
}

#ifdef OSTREL_AVRBUS_PATH
// Two nodes scanning at once on the simulated bus collide; the bytes the
// console heard garbled are marked so.
TEST(TapOfTheSimulatedBus, BytesACollisionGarbledAreMarked)
{
    testing::TempFolder folder;
    const auto capture = folder.Path() / "bus.pcapng";
    testing::NodeProcess bus(
        OSTREL_AVRBUS_PATH, folder.Path(),
        testing::BehindLink(folder.Path() / "COM1", {"--address", "4,5", "--pcapng", capture.string()}));
    ASSERT_TRUE(bus.Ready());
    testing::ConsolePort console(folder.Path() / "COM1");
    ASSERT_TRUE(console.IsOpen());
    // One after the other, each answered before the next goes out: the
    // console hears nothing of a collision it takes part in.
    for (const std::uint8_t node : {4, 5}) {
        ASSERT_TRUE(console.Write(Telegram(node, 1, 255)));
        ASSERT_EQ(console.Read(9, Clock::now() + Deadline), Telegram(1, node, 255, {0, 0, 0, 1}));
    }
    const auto collisions = [&] {
        const auto log = bus.LogLines();
        return std::ranges::count_if(log,
                                     [](const std::string& l) { return l.starts_with("ostrel-avrbus: collision"); });
    };
    const auto before = collisions();
    ASSERT_TRUE(testing::WaitUntil([&] { return collisions() > before; }, 30s))
        << "the two scans never collided: " << bus.Log();
    // The garbled bytes reach the console once their stop bits are through,
    // before the scans' next telegrams.
    EXPECT_EQ(console.Read(27, Clock::now() + Deadline).size(), 27u);
    ASSERT_EQ(bus.Terminate(), 0) << bus.Errors();

    const Dissected d = Dissect(capture);
    ASSERT_EQ(d.Status, 0) << d.Errors;
    ASSERT_FALSE(TapTelegrams(d, "out").empty());
    EXPECT_EQ(TapTelegrams(d, "out").front(), "4 1 255 00 00 00 00");
    const auto garbled = std::ranges::count_if(d.Records, [](const Shown& r) { return r.Collision == "1"; });
    EXPECT_GT(garbled, 0) << "no record marked";
    for (const Shown& r : d.Records)
        EXPECT_EQ(r.Collision == "1", r.Info.ends_with("[collision]")) << r.Info;
}
#endif

}  // namespace
}  // namespace ostrel
