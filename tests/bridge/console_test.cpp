// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The built console on a private X server, its COM1 the pseudo-terminal of
// an operator end: the bus is the simulated node behind a gateway in
// another process, through a Mosquitto of the test's own.

#include <gtest/gtest.h>

#include "broker.h"
#include "console_fixture.h"
#include "wait.h"

namespace ostrel::blackbox {
namespace {

using namespace controls;

// Where the received command and the R grid's boxes are, as designed.
constexpr Control ReceivedCommand{"rCMD", 2880, 1920, 615, 390};
// Boxes are 480 apart and rows 360, both counted from 0: Received(3, 0) is at 3480 + 3 * 480 =
// 4920 and 3240, Received(0, 15) at 3480 and 3240 + 15 * 360 = 8640.
Control Received(int box, int row) { return {"R", 3480 + 480 * box, 3240 + 360 * row, 495, 315}; }

// Puts two bridges between console and node: the console's COM1 leads to the operator end, that
// one talks through the broker to the gateway, and the gateway to the node. Both bridges name the
// bus "line", which is how they meet. The broker is declared before them and so outlives them.
class ConsoleThroughTheBroker : public ConsoleOnX {
protected:
    void SetUp() override
    {
        ConsoleOnX::SetUp();
        // A skip in the base's SetUp() only returns from there, so it must be asked for here.
        if (IsSkipped())
            return;
        ASSERT_TRUE(broker.Start());
        ASSERT_NO_FATAL_FAILURE(StartNode());
        WriteConfiguration("' the bus\r\nCOM1 9600,N,8,1\r\n");
        gateway.emplace(folder.Path(), Bridged("--gateway"), "gateway");
        ASSERT_TRUE(gateway->WaitForLine("gateway of bus line on ./COM1")) << gateway->Errors();
        // The desk has a folder of its own because COM1 means the node's line in one and the
        // operator end's pseudo-terminal in the other.
        desk.Write("ostrel.INT", "' the bus through the broker\r\nCOM1 9600,N,8,1\r\n");
        operatorEnd.emplace(desk.Path(), Bridged("--pty", "COM1"), "desk");
        // The console starts only after this line, when its COM1 is there to open.
        ASSERT_TRUE(operatorEnd->WaitForLine("bus line on COM1 (")) << operatorEnd->Errors();
        consoleFolder = desk.Path();
        StartConsole();
        const auto shown = desktop->WaitForWindow(MainTitle);
        ASSERT_TRUE(shown) << "the console's window did not show";
        window = *shown;
    }

    void TearDown() override
    {
        // Either bridge may be missing if SetUp() stopped early.
        if (HasFailure() && gateway && operatorEnd)
            std::printf("---- gateway\n%s---- operator end\n%s", gateway->Errors().c_str(),
                        operatorEnd->Errors().c_str());
        ConsoleOnX::TearDown();
    }

    // Only for use after broker.Start(): until then the port in the URL is 0.
    template <typename... More>
    std::vector<std::string> Bridged(More... more) const
    {
        return {OSTREL_BRIDGE_PATH, "--broker", broker.Url(), "--bus", "line", more...};
    }

    bool Shows(const Control& box, const std::string& text)
    {
        // Polls, since an answer has to come back through the broker before the box changes.
        return testing::WaitUntil([&] { return desktop->CopyText(window, box.CentreX(), box.CentreY()) == text; });
    }

    testing::Broker broker;
    testing::TempFolder desk;
    std::optional<testing::BridgeProcess> gateway;
    std::optional<testing::BridgeProcess> operatorEnd;
};

TEST_F(ConsoleThroughTheBroker, RowsAreReadAndWrittenAndTheScanFillsTheGrid)
{
    Click(RequestRow(0));
    // Looking at the node's log first, then at the box, tells a lost request from a lost answer.
    EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, 16))) << nodeLog.Text();
    EXPECT_TRUE(Shows(ReceivedCommand, "16"));

    // Four different values, 10 to 40, so that swapped boxes would be noticed; the last, 10 * (3 +
    // 1) = 40, is looked for in box 3 below.
    for (int box = 0; box < 4; ++box)
        TypeInto(T(box, 0), std::to_string(10 * (box + 1)));
    Click(WriteRow(0));
    EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, 144, {10, 20, 30, 40}))) << nodeLog.Text();
    EXPECT_TRUE(Shows(Received(3, 0), "40"));

    Click(ScanOn);
    EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, 255))) << nodeLog.Text();
    EXPECT_TRUE(nodeLog.WaitFor("out", LoggedHex(1, 4, 31, {15, 15, 15, 15}))) << nodeLog.Text();
    EXPECT_TRUE(Shows(Received(0, 15), "15")) << "row 15 of the scan's first round";
    Click(ScanOff);
    EXPECT_TRUE(nodeLog.WaitFor("in", LoggedHex(4, 1, 254))) << nodeLog.Text();
}

}  // namespace
}  // namespace ostrel::blackbox
