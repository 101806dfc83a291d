// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "declarations.h"
#include "form_controls.h"

namespace ostrel {

class FramePacer;

// Shows every record that waits for display in the received-command boxes,
// commands 16 to 31 also in their row of the R grid, and marks it treated.
// The boxes are written at the next frame (see FramePacer).
void ShowTelegrams(Declarations& state, const FormControls& form, FramePacer& frames);

// Rewrites the service panel's raw strings, the two last-chosen indices and
// the decoded telegram table at the next frame, from the state as this call
// finds it.
void ShowServiceView(const Declarations& state, const FormControls& form, FramePacer& frames);

// The nine characters of every slot, each followed by a tab.
QString ReceivedStringsText(const Declarations& state);

// One line per record: "0->4-1-16-0-0-0-0-64-True-True-True-" and CR LF.
QString TelegramViewText(const Declarations& state);

}  // namespace ostrel
