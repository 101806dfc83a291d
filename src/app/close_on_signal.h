#pragma once

#include <functional>

namespace ostrel {

// SIGINT and SIGTERM run the action inside the event pump, the way a click
// on the window's close box does.
void CloseOnSignals(std::function<void()> action);

}  // namespace ostrel
