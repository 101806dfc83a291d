// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <map>
#include <memory>

#include <QMessageBox>
#include <QString>

class QStyle;

namespace ostrel {

enum class NoticeKind { Warning, Information };

// Every message the program shows goes through here, so tests can record
// them instead of opening a modal box. A detail, when there is one, is the
// box's detailed text, behind its details button.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Warning(const QString& text, const QString& detail = {}) = 0;
    virtual void Error(const QString& text, const QString& detail = {}) = 0;
    // A box that does not wait for the operator: the window and the loop go
    // on. A new notice takes the place of one still shown.
    virtual void Notice(NoticeKind kind, const QString& text, const QString& details) = 0;
};

// Boxes with an OK button and the application's name as title: warnings and
// errors modal, the notice modeless.
// Each new box would draw its icons afresh, and Qt keeps the pixmaps of
// every icon ever drawn in its pixmap cache, a few kilobytes for each box,
// up to the cache's limit of megabytes. So the icons are made once, for all
// boxes, and each kind of box is made once and shown again with each new
// text; the one notice box changes its text and icon in place. A path in a
// box's text is never broken over two lines, and the details are as tall as
// their lines.
class QtMessageBoxes : public MessageBoxes {
public:
    QtMessageBoxes();
    ~QtMessageBoxes() override;
    QtMessageBoxes(const QtMessageBoxes&) = delete;
    QtMessageBoxes& operator=(const QtMessageBoxes&) = delete;

    void Warning(const QString& text, const QString& detail = {}) override;
    void Error(const QString& text, const QString& detail = {}) override;
    void Notice(NoticeKind kind, const QString& text, const QString& details) override;

private:
    void Show(QMessageBox::Icon icon, const QString& text, const QString& detail);
    std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon) const;

    std::unique_ptr<QStyle> icons_;  // declared first: the boxes use it until they go
    std::map<QMessageBox::Icon, std::unique_ptr<QMessageBox>> modal_;
    std::unique_ptr<QMessageBox> notice_;
    QMetaObject::Connection copying_;
};

}  // namespace ostrel
