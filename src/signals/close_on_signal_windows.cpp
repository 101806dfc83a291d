// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "close_on_signal.h"

#include <windows.h>

#include <atomic>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

// What a Windows GUI program is told when it is to end: closing its window
// is WM_CLOSE, which the window handles itself; the end of the session
// (log-off, shut-down) is WM_ENDSESSION, after which Windows ends the
// process, and Qt's windows platform emits aboutToQuit for it; Ctrl-C,
// Ctrl-Break and the closing of a console come only to a program attached
// to a console, on a thread Windows starts for the event.
namespace ostrel {

namespace {

std::atomic<bool> asked{false};
std::function<void()> ending;

void RunEnding()
{
    if (ending)
        ending();
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    asked = true;
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, RunEnding, Qt::QueuedConnection);
    // After a close, log-off or shut-down event Windows ends the process
    // as soon as this returns; the event loop ends it first.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void HoldEndingSignals() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void EndOnSignals(std::function<void()> action)
{
    ending = std::move(action);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, RunEnding);
    if (asked)
        QMetaObject::invokeMethod(QCoreApplication::instance(), RunEnding, Qt::QueuedConnection);
}

}  // namespace ostrel
