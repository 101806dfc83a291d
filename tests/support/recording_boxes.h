#pragma once

#include <QString>
#include <QStringList>

#include "ui/message_boxes.h"

namespace ostrel::testing {

class RecordingBoxes : public MessageBoxes {
public:
    QStringList warnings;
    QStringList errors;

    void Warning(const QString& text) override { warnings << text; }
    void Error(const QString& text) override { errors << text; }
};

}  // namespace ostrel::testing
