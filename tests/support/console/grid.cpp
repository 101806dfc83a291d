// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "grid.h"

#include <QLineEdit>

namespace ostrel::testing {

QStringList Row(const FormControls& controls, int row)
{
    QStringList values;
    for (const auto& column : controls.R)
        values << column[static_cast<std::size_t>(row)]->text();
    return values;
}

}  // namespace ostrel::testing
