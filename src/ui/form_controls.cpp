// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "form_controls.h"

namespace ostrel {

// Looks up each box by object name and widget type, so a child that is missing or of the other
// type leaves a null pointer. Widgets and names must exist before the call, as the pointers are
// not refreshed afterwards.
FormControls FindControls(const QWidget& form)
{
    const auto line = [&form](const QString& name) { return form.findChild<QLineEdit*>(name); };
    const auto lines = [&form](const QString& name) { return form.findChild<QPlainTextEdit*>(name); };
    FormControls c;
    c.TxtDAD = line("TxtDAD");
    c.TxtSAD = line("TxtSAD");
    c.Command = line("Command");
    c.rCMD = line("rCMD");
    c.Pointer = line("Pointer");
    c.TxtData = line("TxtData");
    // Byte numbers in names start at 1 but array indexes at 0, while rows start at 0 in both:
    // T[0][3] is "T1(3)".
    for (int i = 0; i < wire::DataBytes; ++i) {
        c.C[i] = line(QStringLiteral("C%1").arg(i + 1));
        c.rDb[i] = line(QStringLiteral("rDb%1").arg(i + 1));
        for (int row = 0; row < wire::GridRows; ++row) {
            c.T[i][row] = line(QStringLiteral("T%1(%2)").arg(i + 1).arg(row));
            c.R[i][row] = line(QStringLiteral("R%1(%2)").arg(i + 1).arg(row));
        }
    }
    c.Untreat = {line("Untreat(0)"), line("Untreat(1)")};
    c.TxtReceive = lines("TxtReceive");
    c.Text1 = lines("Text1");
    c.TelegramView = lines("TelegramView");
    return c;
}

}  // namespace ostrel
