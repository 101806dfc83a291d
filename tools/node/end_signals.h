#pragma once

#include <signal.h>

namespace ostrel::node {

// SIGINT and SIGTERM end the node. They are held back except while it waits
// for the port, so one never cuts into a write or a line being printed.
// SIGPIPE is ignored: a closed standard output must not kill the node
// before it tidied up its link.
void CatchEndSignals();

// The signal mask to wait with: the present one, the ending signals let through.
sigset_t MaskWhileWaiting();

// Whether an ending signal came.
bool EndRequested();

}  // namespace ostrel::node
