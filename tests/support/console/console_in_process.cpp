// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console_in_process.h"

#include <thread>

#include <QPushButton>
#include <QString>

#include "bus.h"
#include "grid.h"
#include "main_module.h"
#include "passes.h"

namespace ostrel::testing {

::testing::AssertionResult ConsoleInProcess::StartConsole(const std::string& settings)
{
    // The file must be in place before StartUp, which is given this folder.
    folder.Write("ostrel.INT", "' bus bench\r\nCOM1 " + settings + "\r\n");
    form = StartUp(
        state, serial, boxes, [](int) {}, QString::fromStdString(folder.Path().string()));
    if (!form)
        return ::testing::AssertionFailure() << "StartUp failed: " << boxes.Errors.join("; ").toStdString();
    // The pacer is built on the window, so it can exist only after StartUp has returned one. As
    // the later member, it is also destroyed first.
    frames.emplace(*form);
    // A window does not prove that the port opened, so this is checked separately and the recorded
    // warnings are reported.
    if (!serial.PortOpen())
        return ::testing::AssertionFailure() << "port not open: " << boxes.Warnings.join("; ").toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConsoleInProcess::Click(const char* name) const
{
    auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        return ::testing::AssertionFailure() << "no button " << name;
    button->click();
    return ::testing::AssertionSuccess();
}

bool ConsoleInProcess::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds within)
{
    // The window and the pacer are dereferenced here, so StartConsole must have succeeded first.
    return RunPassesUntil(state, serial, *form, *frames, done, within, [this] { Idle(); });
}

void ConsoleInProcess::RunFor(std::chrono::milliseconds time)
{
    // The condition never holds, so the passes go on until the time is up.
    RunUntil([] { return false; }, time);
}

void ConsoleInProcess::Idle()
{
    // Part of a telegram in the ring does not prevent the rest, since more bytes must arrive to
    // complete it.
    if (serial.InBufferCount() == 0 && state.RxAvail < wire::TelegramLength)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The qualified name is needed because this member hides the free function Row.
QStringList ConsoleInProcess::Row(int row) const { return testing::Row(form->Controls(), row); }

}  // namespace ostrel::testing
