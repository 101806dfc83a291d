// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_watch.h"

#include <cstdio>

#include <QTime>

#include "port_device.h"
#include "port_setup.h"
#include "port_target.h"
#include "receive.h"

namespace ostrel {

namespace {

QString Now() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// Standard error keeps a record of the run's losses for whoever started the
// console from a terminal or a service manager.
void Record(const QString& line) { std::fprintf(stderr, "ostrel: %s\n", line.toLocal8Bit().constData()); }

}  // namespace

PortWatch::PortWatch(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, std::chrono::milliseconds retry)
    : state_(state), serial_(serial), boxes_(boxes)
{
    retry_.setInterval(retry);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { TryAgain(); });
    look_.setInterval(LookIntervalMs);
    QObject::connect(&look_, &QTimer::timeout, &look_, [this] { Check(); });
    look_.start();
}

void PortWatch::Check()
{
    const std::optional<PortLoss> loss = serial_.TakeLoss();
    if (!loss)
        return;
    const QString time = Now();
    const QString where = QString::fromStdString(loss->Device);
    const QString why = QString::fromStdString(loss->Reason);
    Record(
        QStringLiteral("%1 %2 lost: %3: %4; trying to open it again every second").arg(time, PortName(), where, why));
    // The box says what the start-up says of a port it cannot reach.
    boxes_.Notice(NoticeKind::Warning, QString::fromStdString(NoContactText(serial_.CommPort())),
                  QStringLiteral("Lost at %1: %2: %3.\nThe console tries to open the port again every second.")
                      .arg(time, where, why));
    lostEntry_ = loss->Entry;
    refusalTold_ = false;
    retry_.start();
}

// The entry is looked at again once the port is open, so that a link that
// went between the look and the open does not leave the port on another
// device.
SerialStatus PortWatch::OpenThroughLostEntry()
{
    const auto sameEntry = [this] { return PortDevicePath(serial_.CommPort()) == lostEntry_; };
    if (!sameEntry())
        return Unavailable("the entry changed");
    SerialStatus status = serial_.SetPortOpen(true);
    if (!status.Ok() || sameEntry())
        return status;
    serial_.SetPortOpen(false);
    return Unavailable("the entry changed");
}

void PortWatch::TryAgain()
{
    ++attempts_;
    const SerialStatus status = OpenThroughLostEntry();
    if (!status.Ok()) {
        TellRefusal(status);
        return;
    }
    retry_.stop();
    ForgetUnreadBytes(state_);
    const QString time = Now();
    const QString where = QString::fromStdString(ResolvePortTarget(serial_.CommPort()).Route);
    Record(QStringLiteral("%1 %2 open again: %3").arg(time, PortName(), where));
    boxes_.Notice(NoticeKind::Information, PortName() + QStringLiteral(" is open again"),
                  QStringLiteral("Open again at %1: %2.").arg(time, where));
}

// A device still missing is what the loss said already; one that is back
// but another program's terminal is told once, with why.
void PortWatch::TellRefusal(const SerialStatus& status)
{
    if (!status.Refused || refusalTold_)
        return;
    refusalTold_ = true;
    const QString time = Now();
    const QString why = QString::fromStdString(status.Detail);
    Record(QStringLiteral("%1 %2 not opened again: %3; trying again every second").arg(time, PortName(), why));
    boxes_.Notice(NoticeKind::Warning, QString::fromStdString(NoContactText(serial_.CommPort())),
                  QStringLiteral("Not opened again at %1: %2.\nThe console tries again every second.").arg(time, why));
}

QString PortWatch::PortName() const { return QStringLiteral("COM-Port %1").arg(serial_.CommPort()); }

}  // namespace ostrel
