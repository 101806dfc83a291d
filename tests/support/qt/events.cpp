// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "events.h"

#include <array>
#include <cstdint>
#include <limits>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace ostrel::testing {

// Asks done() before the first pass and once more at the end, so a condition met during the last
// pass still counts. done() may therefore be asked again after it has said yes.
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void PumpEventsFor(int milliseconds)
{
    PumpEventsUntil([] { return false; }, milliseconds);
}

std::string ReadPumping(const Pty& line, std::size_t count, std::chrono::milliseconds within)
{
    std::string got;
    std::array<std::uint8_t, 4096> buffer{};
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < within.count()) {
        const auto n = line.Read(buffer);
        // A failed read is treated like an empty one: events run and the read is tried again.
        // Bytes are appended as they come, so the result can be longer than count.
        if (n && n.Value() > 0)
            got.append(reinterpret_cast<const char*>(buffer.data()), n.Value());
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return got;
}

std::string DrainPumping(const Pty& line)
{
    // No line delivers this many bytes, so the time is what ends the read.
    return ReadPumping(line, std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds(100));
}

}  // namespace ostrel::testing
