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

void QtMessageBoxes::Notice(NoticeKind kind, const QString& text, const QString& details)
{
    if (notice_)
        notice_->close();
    const QMessageBox::Icon icon = kind == NoticeKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
    notice_ = new QMessageBox(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    notice_->setDetailedText(details);
    notice_->setModal(false);
    notice_->show();
}

}  // namespace ostrel
