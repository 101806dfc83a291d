// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "windows_failures.h"

namespace ostrel::windows {
namespace {

// Checks how Windows error numbers and the system's texts for them become a SerialStatus, passing
// both in as plain values so that no port is needed. OpenFailure and LineStateFailure choose the
// status number by the error and build the detail from port name, reason and, for errors they
// know, an explanation. ReasonText tidies the system's text, and MeansNoModemLines picks out the
// errors that only say a port lacks such lines.
TEST(WindowsFailures, AMissingOrHeldPortIsUnavailableAndTheDetailsSayWhich)
{
    // Every row passes the same reason text, so a difference in the result can come only from the
    // error number. 31 is the row without an explanation of its own: it gets the general
    // PortOpenFailed and the bare reason.
    const struct {
        unsigned long Error;
        int Number;
        const char* Detail;
    } cases[] = {
        {ErrorFileNotFound, DeviceUnavailable,
         "COM3: The system cannot find the file specified; this computer has no such port now (the Device "
         "Manager lists them under Ports (COM & LPT))"},
        {ErrorDeviceNotConnected, DeviceUnavailable,
         "COM3: The system cannot find the file specified; this computer has no such port now (the Device "
         "Manager lists them under Ports (COM & LPT))"},
        {ErrorAccessDenied, DeviceUnavailable,
         "COM3: The system cannot find the file specified; held by another program: Windows lets one program at "
         "a time open a COM port"},
        {ErrorSharingViolation, DeviceUnavailable,
         "COM3: The system cannot find the file specified; held by another program: Windows lets one program at "
         "a time open a COM port"},
        {31, PortOpenFailed, "COM3: The system cannot find the file specified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        const SerialStatus status = OpenFailure(c.Error, "The system cannot find the file specified", "COM3");
        EXPECT_EQ(status.Number, c.Number);
        EXPECT_EQ(status.Detail, c.Detail);
    }
    // The description keeps its own fixed wording; the system's reason goes into the detail.
    EXPECT_EQ(OpenFailure(31, "A device attached to the system is not functioning", "COM3").Description,
              "Could not open the device");
}

TEST(WindowsFailures, ACommNameLeadingToSomethingElseIsUnavailable)
{
    // The first two errors mean that the name opened something other than a serial port, which
    // counts as no device; 31 stays a failure to set the line.
    const struct {
        unsigned long Error;
        int Number;
        const char* Detail;
    } cases[] = {
        {ErrorInvalidHandle, DeviceUnavailable, "COM8: Invalid handle; not a serial port"},
        {ErrorInvalidFunction, DeviceUnavailable, "COM8: Invalid handle; not a serial port"},
        {31, CommStateFailed, "COM8: Invalid handle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        const SerialStatus status = LineStateFailure(c.Error, "Invalid handle", "COM8");
        EXPECT_EQ(status.Number, c.Number);
        EXPECT_EQ(status.Detail, c.Detail);
    }
}

TEST(WindowsFailures, TheSystemsTextLosesItsLineEndAndFullStop)
{
    EXPECT_EQ(ReasonText(5, "Access is denied.\r\n"), "Access is denied");
    // Here a blank stands between the full stop and the line end, so the blanks must go before the
    // full stop can be found and removed.
    EXPECT_EQ(ReasonText(121, "The semaphore timeout period has expired. \r\n"),
              "The semaphore timeout period has expired");
    EXPECT_EQ(ReasonText(1234, ""), "error 1234") << "an error Windows has no text for";
}

TEST(WindowsFailures, OnlyARequestThePortCannotDoMeansNoModemLines)
{
    EXPECT_TRUE(MeansNoModemLines(ErrorNotSupported)) << "what Wine says for a pseudo-terminal's DTR";
    // The same error means "not a serial port" to LineStateFailure: what it says depends on the
    // request that failed.
    EXPECT_TRUE(MeansNoModemLines(ErrorInvalidFunction));
    EXPECT_FALSE(MeansNoModemLines(ErrorAccessDenied));
    EXPECT_FALSE(MeansNoModemLines(31));
}

}  // namespace
}  // namespace ostrel::windows
