// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_module.h"

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "configuration.h"
#include "decode.h"
#include "display.h"
#include "exit_status.h"
#include "frame_pacer.h"
#include "port_setup.h"
#include "receive.h"
#include "telegram.h"
#include "text_boxes.h"

namespace ostrel {

namespace {

// Waits out the nap on window events: a click, a repaint or a screen
// reader's question is answered at once, not at the end of the nap, while
// the port's bytes gather as during a sleep.
void Nap(std::chrono::nanoseconds nap, SerialComponent& serial)
{
    bool over = false;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, [&over] { over = true; });
    end.start(std::chrono::ceil<std::chrono::milliseconds>(nap));
    serial.HoldReception(true);
    while (!over)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    serial.HoldReception(false);
}

void PumpLoopEvents(bool waiting, bool written, const FramePacer& frames, SerialComponent& serial, Naps& naps)
{
    // Napping while bytes wait in the component or in the ring would leave
    // them until some unrelated event arrived.
    if (waiting) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Right after a frame under a slow stream, what arrives before the next
    // frame is shown in that frame anyway: the loop naps until it at once,
    // rather than waking for the first bytes only to nap then. What the
    // frame wrote is drawn at the start of the nap. A fast stream brings
    // its next bytes sooner than the shortest nap, and a nap more would
    // hold it back.
    if (frames.Pending() || (written && naps.SlowStream())) {
        const std::chrono::nanoseconds nap = naps.Next(frames.UntilFrame());
        Nap(nap, serial);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        naps.Gathered(nap, serial.InBufferCount());
        return;
    }
    // What a frame wrote is drawn now, not after the next wait.
    QCoreApplication::processEvents(written ? QEventLoop::AllEvents
                                            : QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// With the values known when the window is made. A terminal user and a
// service log see why it failed as well.
void OpenThePort(const Declarations& state, SerialComponent& serial, MessageBoxes& boxes, const ProgramEnd& end,
                 const std::string& portTool)
{
    const std::optional<StartupFailure> failure = OpenPort(serial, state, portTool);
    if (!failure)
        return;
    std::fprintf(stderr, "ostrel: %s\n", StartupFailureLine(*failure).c_str());
    const QString message = QString::fromStdString(failure->Message);
    const QString detail = QString::fromStdString(failure->Detail);
    if (!failure->Fatal) {
        boxes.Warning(message, detail);
        return;
    }
    boxes.Error(message, detail);
    end(status::Failed);
}

bool BytesWaiting(const Declarations& state, SerialComponent& serial)
{
    return serial.InBufferCount() > 0 || state.RxAvail >= wire::TelegramLength;
}

}  // namespace

std::unique_ptr<Form1> StartUp(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, const ProgramEnd& end,
                               const QString& folder, const std::string& portTool)
{
    std::unique_ptr<Form1> form;
    const auto window = [&]() -> Form1& {
        if (!form) {
            form = std::make_unique<Form1>(state, serial, boxes);
            QObject::connect(form.get(), &Form1::ProgramEnding, end);
            form->Form_Load();
            OpenThePort(state, serial, boxes, end, portTool);
        }
        return *form;
    };

    // The window is made at the first echoed line, which opens the port
    // with the values known then; the lines go into it at once at the end.
    ShownLines echoed;
    const auto failure = ReadConfiguration(
        state,
        [&](const QString& line) {
            window();
            echoed.Add(line);
        },
        folder);
    if (failure) {
        const QString text = ConfigurationFailureText(*failure);
        std::fprintf(stderr, "ostrel: %s\n", text.toLocal8Bit().constData());
        boxes.Error(text, ConfigurationFailureDetails(*failure, QString::fromStdString(portTool)));
        end(status::Failed);
        return nullptr;
    }
    // Without an echoed line there is no window yet: it is made, and the
    // port set up, after the start values.
    if (form)
        form->AppendConfigurationLines(echoed.Text());
    SetStartValues(state);
    window().show();
    return form;
}

void RunPass(Declarations& state, SerialComponent& serial, Form1& form, FramePacer& frames)
{
    ReceiveBytes(state, serial, PumpPendingEvents);
    DecodeTelegrams(state);
    ShowTelegrams(state, form.Controls(), frames);
    if (state.ServiceMode)
        ShowServiceView(state, form.Controls(), frames);
}

void PumpPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void RunLoopTurn(Declarations& state, SerialComponent& serial, Form1& form, PortWatch& watch, FramePacer& frames,
                 Naps& naps)
{
    RunPass(state, serial, form, frames);
    watch.Check();
    const bool waiting = BytesWaiting(state, serial);
    const bool written = frames.FlushIfDue(waiting);
    PumpLoopEvents(waiting, written, frames, serial, naps);
}

void RunLoop(Declarations& state, SerialComponent& serial, Form1& form, PortWatch& watch)
{
    FramePacer frames(form);
    Naps naps;
    for (;;)
        RunLoopTurn(state, serial, form, watch, frames, naps);
}

}  // namespace ostrel
