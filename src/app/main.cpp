#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDir>

#include "close_on_signal.h"
#include "display_check.h"
#include "main_module.h"
#include "port_watch.h"
#include "qt_serial_component.h"

int main(int argc, char** argv)
{
    ostrel::EndOnSignalsDuringStartUp();
    const std::string noDisplay = ostrel::MissingDisplayMessage(argc, argv);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));

    ostrel::Declarations state;
    ostrel::QtSerialComponent serial;
    ostrel::QtMessageBoxes boxes;
    // Ending at once: nothing is left to save, and tearing Qt down while the
    // window is still up only risks a crash on the way out.
    const ostrel::ProgramEnd end = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };

    const std::unique_ptr<ostrel::Form1> form = ostrel::StartUp(state, serial, boxes, end, QDir::currentPath());
    if (!form)
        return 1;
    ostrel::Form1* window = form.get();
    ostrel::CloseOnSignals([window] { window->close(); });
    ostrel::PortWatch watch(state, serial, boxes);
    ostrel::RunLoop(state, serial, *form, watch);
}
