// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windows_failures.h"

namespace ostrel::windows {

// Turns Windows error numbers into statuses an operator can read. ReasonText trims the system's
// text; the caller passes the result to OpenFailure or LineStateFailure, which choose by number
// between Unavailable and a numbered failure. Nothing here keeps state or calls Windows.
std::string ReasonText(unsigned long error, std::string text)
{
    // Strips these characters in any order, so "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // Tested after trimming, so a text of only blanks also becomes "error 5".
    return text.empty() ? "error " + std::to_string(error) : text;
}

SerialStatus OpenFailure(unsigned long error, const std::string& reason, const std::string& route)
{
    switch (error) {
    case ErrorFileNotFound:
    case ErrorPathNotFound:
    case ErrorDeviceNotConnected:
        return Unavailable(route + ": " + reason
                           + "; this computer has no such port now (the Device Manager lists them under "
                             "Ports (COM & LPT))");
    case ErrorAccessDenied:
    case ErrorSharingViolation:
        return Unavailable(route + ": " + reason
                           + "; held by another program: Windows lets one program at a "
                             "time open a COM port");
    default: return {PortOpenFailed, FailureDescription(PortOpenFailed), route + ": " + reason};
    }
}

SerialStatus LineStateFailure(unsigned long error, const std::string& reason, const std::string& route)
{
    if (error == ErrorInvalidFunction || error == ErrorInvalidHandle || error == ErrorNotSupported)
        return Unavailable(route + ": " + reason + "; not a serial port");
    return {CommStateFailed, FailureDescription(CommStateFailed), route + ": " + reason};
}

// Unlike in LineStateFailure, an invalid handle does not count here, so ApplyModemLines still
// reports it.
bool MeansNoModemLines(unsigned long error) { return error == ErrorNotSupported || error == ErrorInvalidFunction; }

}  // namespace ostrel::windows
