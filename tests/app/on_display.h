// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QApplication>

#include "desktop.h"
#include "temp_folder.h"

namespace ostrel {

// The console's parts in the test's process, drawing on a private Xvfb:
// one X server and one application for all the tests of the binary, which
// live as long as the process. Skips when Xvfb cannot start.
class OnDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

private:
    static inline std::optional<testing::TempFolder> logs;
    static inline std::optional<blackbox::XServer> xserver;
    static inline QApplication* application = nullptr;
    static inline std::string skip;
};

}  // namespace ostrel
