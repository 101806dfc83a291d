#pragma once

#include <functional>

namespace ostrel {

// From here until CloseOnSignals, SIGINT, SIGTERM and SIGHUP end the
// program at once with status 0: start-up has nothing to save, and it may be
// anywhere (reading the configuration, opening the port, a box) where no
// event loop would see a gentler request. Run first thing in main.
void EndOnSignalsDuringStartUp();

// From now on SIGINT, SIGTERM and SIGHUP run the action inside the event
// pump, the way a click on the window's close box does.
void CloseOnSignals(std::function<void()> action);

}  // namespace ostrel
