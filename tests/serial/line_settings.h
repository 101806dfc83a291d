// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <termios.h>

#include "pty.h"

namespace ostrel::testing {

// The settings the console gave the line, as read on the slave side.
inline termios LineSettings(const Pty& pty)
{
    termios settings{};
    EXPECT_EQ(::tcgetattr(pty.Slave(), &settings), 0);
    return settings;
}

}  // namespace ostrel::testing
