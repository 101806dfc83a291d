/*
 * Keeps the text of each warning and error in a list of its kind, in order, instead of showing it.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "message_boxes.h"

namespace ostrel::testing {

class RecordingBoxes : public MessageBoxes {
public:
    QStringList Warnings;
    QStringList Errors;

    void Warning(const QString& text) override { Warnings << text; }
    void Error(const QString& text) override { Errors << text; }
};

}  // namespace ostrel::testing
