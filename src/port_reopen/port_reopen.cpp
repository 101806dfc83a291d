// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "port_reopen.h"

#include <utility>

#include <QTime>

#include "port_device.h"
#include "port_target.h"

namespace ostrel {

namespace {

std::string Now() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString(); }

}  // namespace

PortReopen::PortReopen(SerialComponent& serial, Listener listener, std::chrono::milliseconds retry)
    : serial_(serial), listener_(std::move(listener))
{
    retry_.setInterval(retry);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { TryAgain(); });
    look_.setInterval(LookIntervalMs);
    QObject::connect(&look_, &QTimer::timeout, &look_, [this] { Check(); });
    look_.start();
}

void PortReopen::Check()
{
    const std::optional<PortLoss> loss = serial_.TakeLoss();
    if (!loss)
        return;
    lostEntry_ = loss->Entry;
    refusalTold_ = false;
    retry_.start();
    const std::string time = Now();
    listener_.Lost(*loss, time,
                   time + " " + PortName() + " lost: " + loss->Device + ": " + loss->Reason
                       + "; trying to open it again every second");
}

// The entry is looked at again once the port is open, so that a link that
// went between the look and the open does not leave the port on another
// device.
SerialStatus PortReopen::OpenThroughLostEntry()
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

void PortReopen::TryAgain()
{
    ++attempts_;
    const SerialStatus status = OpenThroughLostEntry();
    if (!status.Ok()) {
        TellRefusal(status);
        return;
    }
    retry_.stop();
    const std::string time = Now();
    const std::string route = ResolvePortTarget(serial_.CommPort()).Route;
    listener_.Back(route, time, time + " " + PortName() + " open again: " + route);
}

// A device still missing is what the loss said already; one that is back
// but another program's terminal is told once, with why.
void PortReopen::TellRefusal(const SerialStatus& status)
{
    if (!status.Refused || refusalTold_)
        return;
    refusalTold_ = true;
    const std::string time = Now();
    listener_.Refused(status.Detail, time,
                      time + " " + PortName() + " not opened again: " + status.Detail + "; trying again every second");
}

std::string PortReopen::PortName() const { return "COM-Port " + std::to_string(serial_.CommPort()); }

}  // namespace ostrel
