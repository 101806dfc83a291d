// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_watch.h"

#include <cstdio>

#include "port_setup.h"
#include "receive.h"

namespace ostrel {

namespace {

// Standard error keeps a record of the run's losses for whoever started the
// console from a terminal or a service manager.
void Record(const std::string& line) { std::fprintf(stderr, "ostrel: %s\n", line.c_str()); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

PortWatch::PortWatch(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, std::chrono::milliseconds retry)
    : state_(state), serial_(serial), boxes_(boxes), reopen_(serial, Telling(), retry)
{
}

// The boxes say what the start-up says of a port it cannot reach.
PortReopen::Listener PortWatch::Telling()
{
    return {
        [this](const PortLoss& loss, const std::string& time, const std::string& line) {
            Record(line);
            boxes_.Notice(NoticeKind::Warning, Text(NoContactText(serial_.CommPort())),
                          QStringLiteral("Lost at %1: %2: %3.\nThe console tries to open the port again every second.")
                              .arg(Text(time), Text(loss.Device), Text(loss.Reason)));
        },
        [this](const std::string& route, const std::string& time, const std::string& line) {
            ForgetUnreadBytes(state_);
            Record(line);
            boxes_.Notice(NoticeKind::Information, PortName() + QStringLiteral(" is open again"),
                          QStringLiteral("Open again at %1: %2.").arg(Text(time), Text(route)));
        },
        [this](const std::string& why, const std::string& time, const std::string& line) {
            Record(line);
            boxes_.Notice(NoticeKind::Warning, Text(NoContactText(serial_.CommPort())),
                          QStringLiteral("Not opened again at %1: %2.\nThe console tries again every second.")
                              .arg(Text(time), Text(why)));
        },
    };
}

QString PortWatch::PortName() const { return QStringLiteral("COM-Port %1").arg(serial_.CommPort()); }

}  // namespace ostrel
