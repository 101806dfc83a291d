// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include "port_setup.h"
#include "port_state.h"
#include "pty_port.h"
#include "qt_serial_component.h"

namespace ostrel::testing {

// The component, and a pseudo-terminal it reaches through COM1 in the
// current directory; the test plays the far end.
class QtSerialComponentTest : public ::testing::Test {
protected:
    void OpenWith(const char* settings)
    {
        const auto failure = OpenPort(serial, StateFor(1, settings));
        ASSERT_FALSE(failure.has_value()) << failure->Message;
    }

    PtyPort device;
    const Pty& pty = device.Line();
    QtSerialComponent serial;
};

}  // namespace ostrel::testing
