// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "grid.h"

#include <QLineEdit>

#include "text_boxes.h"

namespace ostrel::testing {

QStringList Row(const FormControls& controls, int row)
{
    QStringList values;
    // The controls are held column by column, so a row is gathered by taking the same zero-based
    // index from each column.
    for (const auto& column : controls.R)
        values << ShownText(*column[static_cast<std::size_t>(row)]);
    return values;
}

}  // namespace ostrel::testing
