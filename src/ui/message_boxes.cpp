#include "message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ostrel {

void QtMessageBoxes::Warning(const QString& text)
{
    QMessageBox::warning(nullptr, QCoreApplication::applicationName(), text);
}

void QtMessageBoxes::Error(const QString& text)
{
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), text);
}

}  // namespace ostrel
