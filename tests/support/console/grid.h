// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

#include "form_controls.h"

namespace ostrel::testing {

// The four values shown in one row of the received grid, R1 to R4.
QStringList Row(const FormControls& controls, int row);

}  // namespace ostrel::testing
