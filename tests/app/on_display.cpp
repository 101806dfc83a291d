// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "on_display.h"

#include <cstdlib>

namespace ostrel {

// Brings up Xvfb, then the QApplication that finds it through the variables set just before, and
// lets SetUp skip each test if the server failed. Later suites return at the first check.
void OnDisplay::SetUpTestSuite()
{
    if (xserver)
        return;
    // Engaged before Start, so a failed start is not retried and skip stays set.
    xserver.emplace();
    const std::string failure = (logs.emplace(), xserver->Start(logs->Path() / "xvfb.log"));
    if (!failure.empty()) {
        skip = "Xvfb could not start: " + failure;
        return;
    }
    ::setenv("DISPLAY", xserver->Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "app_display_tests";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));
}

void OnDisplay::SetUp()
{
    if (!skip.empty())
        GTEST_SKIP() << skip;
}

}  // namespace ostrel
