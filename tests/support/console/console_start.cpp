/*
 * Starts the console inside the test's process and presses its buttons by name, reporting failures
 * as assertion results that carry the recorded box texts. The caller owns the state, port, boxes
 * and window, and must have a started window before it can click.
 */
#include "console_start.h"

#include <QPushButton>
#include <QString>

#include "main_module.h"

namespace ostrel::testing {

::testing::AssertionResult StartConsole(const TempFolder& folder, const std::string& settings, Declarations& state,
                                        QtSerialComponent& serial, RecordingBoxes& boxes, std::unique_ptr<Form1>& form)
{
    folder.Write("ostrel.INT", "' bus bench\r\nCOM1 " + settings + "\r\n");
    form = StartUp(
        state, serial, boxes, [](int) {}, QString::fromStdString(folder.Path().string()));
    if (!form)
        return ::testing::AssertionFailure() << "StartUp failed: " << boxes.Errors.join("; ").toStdString();
    // StartUp can return a window although the port is closed, so success needs this second check.
    if (!serial.PortOpen())
        return ::testing::AssertionFailure() << "port not open: " << boxes.Warnings.join("; ").toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ClickButton(const Form1& form, const char* name)
{
    // Qt searches the window's children by object name and gives null if no push button has it.
    auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        return ::testing::AssertionFailure() << "no button " << name;
    button->click();
    return ::testing::AssertionSuccess();
}

}  // namespace ostrel::testing
