// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDir>

#include "close_on_signal.h"
#include "display_check.h"
#include "exit_status.h"
#include "main_module.h"
#include "platform_serial_component.h"
#include "port_setup.h"
#include "port_watch.h"
#include "program_beside.h"

namespace {

// The console needs a session bus only for a screen reader to find it.
// Without an address libdbus takes the bus at $XDG_RUNTIME_DIR/bus where
// one listens, and would otherwise fork dbus-launch to start one, a child
// that can outlive the console; where no bus is reachable at all, an
// address of its own makes any attempt to connect fail at once instead.
void KeepOffTheSessionBus()
{
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && !ostrel::SessionBusListens())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace

int main(int argc, char** argv)
{
    ostrel::HoldEndingSignals();
    if (const auto noDisplay = ostrel::MissingDisplayMessage(argc, argv)) {
        std::fprintf(stderr, "%s\n", noDisplay->Message.c_str());
        return ostrel::status::Failed;
    }
    KeepOffTheSessionBus();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));

    ostrel::Declarations state;
    ostrel::PlatformSerialComponent serial;
    ostrel::QtMessageBoxes boxes;
    // Every way out ends here: the window closed, a set-up failure, a
    // signal. The port is closed first, which removes its lock file; then
    // the program ends at once: nothing else is left to save, and tearing Qt
    // down while the window is still up only risks a crash on the way out.
    const ostrel::ProgramEnd end = [&serial](int status) {
        ostrel::ClosePort(serial);
        std::fflush(nullptr);
        std::_Exit(status);
    };
    ostrel::EndOnSignals([&end] { end(0); });

    // The tools are there when ostrel-port is installed beside the console.
    const std::string portTool = ostrel::CommandBeside(ostrel::ThisProgramsFolder(), "ostrel-port");
    const std::unique_ptr<ostrel::Form1> form =
        ostrel::StartUp(state, serial, boxes, end, QDir::currentPath(), portTool);
    if (!form)
        return ostrel::status::Failed;
    ostrel::PortWatch watch(state, serial, boxes);
    ostrel::RunLoop(state, serial, *form, watch);
}
