// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child.h"
#include "desktop.h"
#include "node_process.h"
#include "telegram_text.h"
#include "temp_folder.h"

namespace ostrel::blackbox {

inline const std::string MainTitle = "^Quorin Ostrel I$";
// Message boxes carry the application's name.
inline const std::string BoxTitle = "^ostrel$";

// Where a control sits in the window's client area, in twips as designed.
// The places below are this test's own copy of the design, the oracle the
// clicks are aimed by; the design itself is the tables of
// src/ui/form_layout.cpp, and a change there is made here too, on purpose.
struct Control {
    const char* Name;
    int Left;
    int Top;
    int Width;
    int Height;

    int CentreX() const { return (Left + Width / 2) / 15; }
    int CentreY() const { return (Top + Height / 2) / 15; }
};

namespace controls {
inline constexpr Control TxtDAD{"TxtDAD", 240, 360, 855, 375};
inline constexpr Control TxtSAD{"TxtSAD", 240, 1200, 855, 375};
inline constexpr Control Auto{"Auto", 1320, 720, 735, 375};
inline constexpr Control Manual{"Manual", 1320, 1200, 735, 375};
inline constexpr Control Start{"Start", 2160, 720, 735, 375};
inline constexpr Control Stop{"Stop", 2160, 1200, 735, 375};
inline constexpr Control Left{"Left", 3000, 720, 735, 375};
inline constexpr Control Right{"Right", 3000, 1200, 735, 375};
inline constexpr Control ScanOn{"Scan_on", 4320, 720, 1095, 375};
inline constexpr Control ScanOff{"Scan_off", 4320, 1200, 1095, 375};
inline constexpr Control Command{"Command", 240, 1920, 615, 390};
inline constexpr Control CommandSend{"CMDsend", 240, 2400, 2535, 375};

// C1..C4 for box 0..3.
Control C(int box);
// T{box+1}(row).
Control T(int box, int row);
// TR00..TR30.
Control WriteRow(int row);
// RE00..RE30.
Control RequestRow(int row);
}  // namespace controls

using testing::LoggedHex;

// The simulated node's stdout: one line per telegram, "in" for those it
// received, "out" for those it sent.
class NodeLog {
public:
    explicit NodeLog(std::filesystem::path file) : file_(std::move(file)) { }

    std::vector<std::string> Telegrams(const std::string& direction) const;
    bool WaitFor(const std::string& direction, const std::string& telegram, std::chrono::milliseconds limit = 5s) const;
    // The telegrams once there are at least count of them, or at the limit.
    std::vector<std::string> WaitForCount(const std::string& direction, std::size_t count,
                                          std::chrono::milliseconds limit = 5s) const;
    std::string Text() const;

private:
    std::filesystem::path file_;
};

// Each test gets a folder, an X server, and starts the node and the built
// console there as an operator would.
class ConsoleOnX : public ::testing::Test {
protected:
    ConsoleOnX();

    void SetUp() override;
    void TearDown() override;

    void StartNode();
    void WriteConfiguration(const std::string& lines);
    // Changes: more NAME=value entries for its environment, or NAME alone to
    // take NAME out.
    void StartConsole(const std::vector<std::string>& changes = {});
    // A message box shows, and Return closes it.
    void AnswerBox();
    // SIGTERM closes the window; the console then ends with status 0.
    void CloseConsole();

    void Click(const Control& control);
    void TypeInto(const Control& control, const std::string& text);

    // Declared first so that it goes last, after every program in it ended.
    testing::TempFolder folder;
    // What StartNode and StartConsole start, and the console's working
    // folder: the built programs in the test's folder, unless a test names
    // others.
    std::filesystem::path nodeProgram;
    std::vector<std::string> consoleCommand;
    std::filesystem::path consoleFolder;
    std::optional<XServer> xserver;
    std::optional<Desktop> desktop;
    NodeLog nodeLog;
    std::optional<testing::NodeProcess> node;
    std::optional<Child> console;
    std::string window;
};

// The console up against node 4 on COM1, with its window found.
class Operating : public ConsoleOnX {
protected:
    void SetUp() override;
};

}  // namespace ostrel::blackbox
