#include "message_boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ostrel {

namespace {

void Show(QMessageBox::Icon icon, const QString& text, const QString& detail)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

}  // namespace

void QtMessageBoxes::Warning(const QString& text, const QString& detail) { Show(QMessageBox::Warning, text, detail); }

void QtMessageBoxes::Error(const QString& text, const QString& detail) { Show(QMessageBox::Critical, text, detail); }

}  // namespace ostrel
