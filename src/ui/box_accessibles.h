// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ostrel {

// Has Qt give a screen reader the console's own view of these boxes:
// the raw strings box's bytes as given, not its dots; and a read-only box
// that says so and offers no text to be written, so that a reader cannot
// change what the program shows (Qt's own read-only boxes take the text a
// reader writes). Once per program; later calls do nothing.
void InstallBoxAccessibles();

}  // namespace ostrel
