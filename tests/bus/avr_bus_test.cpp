// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The console in this process against the node firmware itself, running in
// simavr on ostrel-avrbus's simulated bus: the same window, the same port
// code, a chip instead of the host simulator on the other end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console_in_process.h"
#include "node_process.h"
#include "text_boxes.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

struct Build {
    const char* Elf;
    const char* Baud;
};

const Build Builds[] = {{OSTREL_FIRMWARE_9600, "9600"}, {OSTREL_FIRMWARE_115200, "115200"}};

class AvrBus : public testing::ConsoleInProcess, public ::testing::WithParamInterface<Build> {
protected:
    ~AvrBus() override
    {
        form.reset();
        if (bus)
            bus->Terminate();
    }

    ::testing::AssertionResult StartBus(const std::string& addresses)
    {
        const Build& b = GetParam();
        bus = std::make_unique<testing::NodeProcess>(
            OSTREL_AVRBUS_PATH, folder.Path(),
            testing::BehindLink(folder.Path() / "COM1",
                                {"--firmware", b.Elf, "--baud", b.Baud, "--address", addresses}));
        return bus->Ready();
    }

    ::testing::AssertionResult Start(const std::string& addresses = "4")
    {
        if (auto started = StartBus(addresses); !started)
            return started;
        return OpenConsole();
    }

    void SetRow(const QStringList& values)
    {
        for (int i = 0; i < 4; ++i)
            form->Controls().T[i][0]->setText(values[i]);
    }

    QStringList Received() const
    {
        QStringList values{ShownText(*form->Controls().rCMD)};
        for (auto* box : form->Controls().rDb)
            values << ShownText(*box);
        return values;
    }

    std::vector<QStringList> ScanRows() const
    {
        std::vector<QStringList> rows;
        for (int row = 4; row < 16; ++row)
            rows.push_back(Row(row));
        return rows;
    }

    // Scan OFF may meet a scan telegram on the shared line and be garbled;
    // then it is sent again, as an operator would.
    bool SwitchScanOff()
    {
        const auto off = [&] { return Received() == QStringList({"254", "0", "0", "0", "0"}); };
        for (int attempt = 0; attempt < 5 && !off(); ++attempt)
            if (Click("Scan_off"))
                RunUntil(off, 2s);
        return off();
    }

    // Ends the bus and returns its count line.
    std::string Counts()
    {
        EXPECT_EQ(bus->Terminate(10s), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() / "COM1")) << "the link outlived the bus";
        for (const std::string& line : bus->LogLines())
            if (line.starts_with("ostrel-avrbus: bytes "))
                return line;
        return "no count line in: " + bus->Log();
    }

    ::testing::AssertionResult OpenConsole() { return StartConsole(std::string(GetParam().Baud) + ",N,8,1"); }

    std::unique_ptr<testing::NodeProcess> bus;
};

TEST_P(AvrBus, RowWriteThenRowRequestRoundTrip)
{
    ASSERT_TRUE(Start());
    const QStringList values{"11", "22", "33", "44"};
    SetRow(values);
    ASSERT_TRUE(Click("TR00"));
    ASSERT_TRUE(RunUntil([&] { return Row(0) == values; })) << Row(0).join(' ').toStdString();

    for (int i = 0; i < 4; ++i)
        form->Controls().R[i][0]->setText("---");
    form->Controls().rCMD->setText("---");
    ASSERT_TRUE(Click("RE00"));
    ASSERT_TRUE(RunUntil([&] { return ShownText(*form->Controls().rCMD) == "16"; }));
    EXPECT_EQ(Row(0), values);
    EXPECT_TRUE(boxes.Warnings.isEmpty()) << boxes.Warnings.join("; ").toStdString();
    EXPECT_TRUE(Counts().ends_with("collisions 0"));
}

TEST_P(AvrBus, ScanFillsTheGridUntilSwitchedOff)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Click("Scan_on"));
    const auto allScanned = [&] {
        return std::ranges::none_of(ScanRows(), [](const QStringList& r) { return r.contains("---"); });
    };
    ASSERT_TRUE(RunUntil(allScanned, 20s)) << "rows 4..15 not all filled";
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Row(row), QStringList({"---", "---", "---", "---"})) << "row " << row;

    ASSERT_TRUE(SwitchScanOff()) << "no answer to Scan OFF: " << Received().join(' ').toStdString();
    // Well over one scan period: nothing more may come.
    const auto before = ScanRows();
    RunFor(400ms);
    EXPECT_EQ(ScanRows(), before) << "rows changed after Scan OFF";
    EXPECT_EQ(ShownText(*form->Controls().rCMD), "254");
}

TEST_P(AvrBus, FreeCommandIsEchoed)
{
    ASSERT_TRUE(Start());
    form->Controls().Command->setText("100");
    const QStringList data{"1", "85", "170", "255"};
    for (int i = 0; i < 4; ++i)
        form->Controls().C[i]->setText(data[i]);
    ASSERT_TRUE(Click("CMDsend"));
    const QStringList expected = QStringList{"100"} + data;
    ASSERT_TRUE(RunUntil([&] { return Received() == expected; })) << Received().join(' ').toStdString();
}

// Garbage on the line, a stray start byte among it, ahead of the console's
// telegram: the node finds the telegram and answers it.
TEST_P(AvrBus, NoiseOnTheLineIsResynchronised)
{
    // The line is opened before the console takes the port for itself.
    ASSERT_TRUE(StartBus("4"));
    const int line = ::open((folder.Path() / "COM1").c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(line, 0);
    ASSERT_TRUE(OpenConsole());
    const std::uint8_t noise[] = {0x00, 0xAA, 0x55, 0x13, 0x55, 0x7F, 0xFF};
    const auto written = ::write(line, noise, sizeof noise);
    ::close(line);
    ASSERT_EQ(written, static_cast<ssize_t>(sizeof noise));

    ASSERT_TRUE(Click("Auto"));
    ASSERT_TRUE(RunUntil([&] {
        return Received() == QStringList({"253", "1", "0", "0", "0"});
    })) << Received().join(' ').toStdString();
    const QStringList values{"7", "8", "9", "10"};
    SetRow(values);
    ASSERT_TRUE(Click("TR00"));
    ASSERT_TRUE(RunUntil([&] { return Row(0) == values; })) << Row(0).join(' ').toStdString();
}

// One firmware image on three simulated AVRs: each has its address in its
// EEPROM and answers only telegrams for it.
TEST_P(AvrBus, ThreeNodesEachAnswerTheirOwnAddress)
{
    ASSERT_TRUE(Start("4,5,6"));
    for (const int node : {4, 5, 6}) {
        form->Controls().TxtDAD->setText(QString::number(node));
        const QStringList values{QString::number(node), "1", "2", "3"};
        SetRow(values);
        ASSERT_TRUE(Click("TR00"));
        ASSERT_TRUE(RunUntil([&] { return Row(0) == values; }))
            << "node " << node << ": " << Row(0).join(' ').toStdString();
    }
    // Nobody is node 7: no answer, however long one waits.
    form->Controls().rCMD->setText("---");
    form->Controls().TxtDAD->setText("7");
    ASSERT_TRUE(Click("RE00"));
    RunFor(500ms);
    EXPECT_EQ(ShownText(*form->Controls().rCMD), "---");
    // Two nodes answering one telegram would have collided.
    EXPECT_TRUE(Counts().ends_with("collisions 0"));
}

INSTANTIATE_TEST_SUITE_P(Firmware, AvrBus, ::testing::ValuesIn(Builds),
                         [](const auto& info) { return std::string("At") + info.param.Baud; });

}  // namespace
}  // namespace ostrel
