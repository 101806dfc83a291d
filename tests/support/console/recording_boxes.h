// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include "message_boxes.h"

namespace ostrel::testing {

class RecordingBoxes : public MessageBoxes {
public:
    QStringList Warnings;
    QStringList Errors;
    QStringList Notices;  // the text, a new line, then the details
    QStringList Details;  // of every box, warnings and errors alike, in order

    void Warning(const QString& text, const QString& detail = {}) override
    {
        Warnings << text;
        Details << detail;
    }
    void Error(const QString& text, const QString& detail = {}) override
    {
        Errors << text;
        Details << detail;
    }
    void Notice(NoticeKind, const QString& text, const QString& details) override
    {
        Notices << text + QLatin1Char('\n') + details;
    }
};

}  // namespace ostrel::testing
