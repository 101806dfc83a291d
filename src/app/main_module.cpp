#include "main_module.h"

#include <QCoreApplication>

#include "configuration.h"
#include "decode.h"
#include "display.h"
#include "receive.h"
#include "telegram.h"

namespace ostrel {

namespace {

// Runs every pending window event and, when nothing at all is pending,
// sleeps until the next window event or byte from the port.
void PumpLoopEvents(const Declarations& state, SerialComponent& serial)
{
    // Sleeping while bytes wait in the component or in the ring would leave
    // them until some unrelated event arrived.
    const bool bytesWaiting = serial.InBufferCount() > 0 || state.RxAvail >= wire::TelegramLength;
    QCoreApplication::processEvents(bytesWaiting ? QEventLoop::AllEvents
                                                 : QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

std::unique_ptr<Form1> StartUp(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, const ProgramEnd& end,
                               const QString& folder)
{
    std::unique_ptr<Form1> form;
    const auto window = [&]() -> Form1& {
        if (!form) {
            form = std::make_unique<Form1>(state, serial, boxes);
            QObject::connect(form.get(), &Form1::ProgramEnding, end);
            form->Form_Load();
        }
        return *form;
    };

    const auto failure = ReadConfiguration(
        state, [&](const QString& line) { window().AppendConfigurationLine(line); }, folder);
    if (failure) {
        boxes.Error(ConfigurationFailureText(*failure));
        end(1);
        return nullptr;
    }
    SetStartValues(state);
    window().show();
    return form;
}

void RunPass(Declarations& state, SerialComponent& serial, Form1& form)
{
    ReceiveBytes(state, serial, PumpPendingEvents);
    DecodeTelegrams(state);
    ShowTelegrams(state, form.Controls());
    if (state.ServiceMode)
        ShowServiceView(state, form.Controls());
}

void PumpPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void RunLoop(Declarations& state, SerialComponent& serial, Form1& form)
{
    for (;;) {
        RunPass(state, serial, form);
        PumpLoopEvents(state, serial);
    }
}

}  // namespace ostrel
