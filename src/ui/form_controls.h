// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "bus.h"

namespace ostrel {

// The window's boxes that the program reads and writes, by their design
// names. The window owns them; this is only a view.
struct FormControls {
    QLineEdit* TxtDAD = nullptr;                  // Destination
    QLineEdit* TxtSAD = nullptr;                  // Source: this station's own address
    QLineEdit* Command = nullptr;                 // the free command of the Command button
    std::array<QLineEdit*, wire::DataBytes> C{};  // C1 … C4: its data bytes
    QLineEdit* rCMD = nullptr;
    std::array<QLineEdit*, wire::DataBytes> rDb{};                            // rDb1 … rDb4
    QLineEdit* Pointer = nullptr;                                             // the grid command shown last
    std::array<std::array<QLineEdit*, wire::GridRows>, wire::DataBytes> T{};  // T1 … T4, by row
    std::array<std::array<QLineEdit*, wire::GridRows>, wire::DataBytes> R{};  // R1 … R4, by row
    QPlainTextEdit* TxtReceive = nullptr;                                     // the raw received strings
    // The two untreated-index boxes of the service panel: the slot the
    // framer chose last (0) and the record the decoder chose last (1).
    std::array<QLineEdit*, 2> Untreat{};
    QLineEdit* TxtData = nullptr;  // the value that Send and "+1" send
    // The configuration box: the lines of ostrel.INT read at start-up.
    QPlainTextEdit* Text1 = nullptr;
    QPlainTextEdit* TelegramView = nullptr;  // the decoded record table
};

// Finds the boxes among the window's children by their design names.
FormControls FindControls(const QWidget& form);

}  // namespace ostrel
