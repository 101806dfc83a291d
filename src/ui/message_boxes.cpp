// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_boxes.h"

#include <QCoreApplication>
#include <QIcon>
#include <QProxyStyle>

namespace ostrel {

namespace {

// The application's style, with each standard icon made once: a new icon
// would be drawn again and its pixmaps kept anew in the pixmap cache.
class KeptIconsStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        auto kept = icons_.find(icon);
        if (kept == icons_.end())
            kept = icons_.emplace(icon, QProxyStyle::standardIcon(icon, option, widget)).first;
        return kept->second;
    }

private:
    mutable std::map<StandardPixmap, QIcon> icons_;
};

// An empty detail takes the details button away.
void Fill(QMessageBox& box, const QString& text, const QString& detail)
{
    box.setText(text);
    if (box.detailedText() != detail)
        box.setDetailedText(detail);
}

QMessageBox::Icon IconOf(NoticeKind kind)
{
    return kind == NoticeKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
}

}  // namespace

QtMessageBoxes::QtMessageBoxes() : icons_(std::make_unique<KeptIconsStyle>()) { }

QtMessageBoxes::~QtMessageBoxes() = default;

std::unique_ptr<QMessageBox> QtMessageBoxes::MakeBox(QMessageBox::Icon icon) const
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString(),
                                             QMessageBox::Ok);
    box->setStyle(icons_.get());
    box->setIcon(icon);
    return box;
}

// A box already waiting further up (a box opened from within another one's
// event loop) is left as it is, and this one gets a box of its own.
void QtMessageBoxes::Show(QMessageBox::Icon icon, const QString& text, const QString& detail)
{
    std::unique_ptr<QMessageBox>& kept = modal_[icon];
    if (!kept)
        kept = MakeBox(icon);
    std::unique_ptr<QMessageBox> own;
    QMessageBox* box = kept.get();
    if (box->isVisible()) {
        own = MakeBox(icon);
        box = own.get();
    }
    Fill(*box, text, detail);
    box->exec();
}

void QtMessageBoxes::Warning(const QString& text, const QString& detail) { Show(QMessageBox::Warning, text, detail); }

void QtMessageBoxes::Error(const QString& text, const QString& detail) { Show(QMessageBox::Critical, text, detail); }

// Shown again only when the operator closed it: each show of a box with
// details adds its details button once more to a list Qt keeps with the box.
void QtMessageBoxes::Notice(NoticeKind kind, const QString& text, const QString& details)
{
    if (!notice_) {
        notice_ = MakeBox(IconOf(kind));
        notice_->setModal(false);
    }
    if (notice_->icon() != IconOf(kind))
        notice_->setIcon(IconOf(kind));
    Fill(*notice_, text, details);
    if (!notice_->isVisible())
        notice_->show();
}

}  // namespace ostrel
