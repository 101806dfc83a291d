// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "message_boxes.h"

namespace ostrel {
namespace {

// Drives QtMessageBoxes with real QMessageBox widgets and reads back text, detail and icon.
// Warning and Error block their caller until the box is closed, so Shown runs them with a timer
// that ticks inside the box's own event loop, copies the contents into a Seen and accepts the box.
// Notices do not block; their test looks for visible boxes among the application's top-level
// widgets instead.
struct Seen {
    QString Text;
    QString Detail;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Shows a box and records what it showed once it is up, then closes it.
Seen Shown(const std::function<void()>& show)
{
    Seen seen;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A tick can come before the box is the active modal widget; the timer repeats, so the
        // next tick looks again.
        if (!box)
            return;
        // Copied before accept(), which ends the box's event loop and lets show() return.
        seen = {box->text(), box->detailedText(), box->icon()};
        box->accept();
    });
    // Started before show(), which comes back only after a tick has closed the box.
    closer.start();
    show();
    return seen;
}

TEST(QtMessageBoxesTest, TheDetailIsTheBoxsDetailedText)
{
    QtMessageBoxes boxes;

    const Seen warning = Shown([&] { boxes.Warning("No contact with COM-Port  1", "./COM1 → /dev/pts/7: held"); });
    EXPECT_EQ(warning.Text, "No contact with COM-Port  1");
    EXPECT_EQ(warning.Detail, "./COM1 → /dev/pts/7: held");
    EXPECT_EQ(warning.Icon, QMessageBox::Warning);

    const Seen error = Shown([&] { boxes.Error("Unexpected error # 380 occured: Invalid property value", "why"); });
    EXPECT_EQ(error.Detail, "why");
    EXPECT_EQ(error.Icon, QMessageBox::Critical);

    const Seen plain = Shown([&] { boxes.Warning("Not sent: COM-Port 1 is not open"); });
    EXPECT_EQ(plain.Text, "Not sent: COM-Port 1 is not open");
    EXPECT_TRUE(plain.Detail.isEmpty());
}

// Notices return at once; a new one takes the place of the one still up.
TEST(QtMessageBoxesTest, ANoticeDoesNotWaitAndTheNextTakesItsPlace)
{
    QtMessageBoxes boxes;
    const auto shown = [] {
        QList<QMessageBox*> up;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                up << box;
        return up;
    };

    boxes.Notice(NoticeKind::Warning, "No contact with COM-Port  1", "Lost at 10:00:00: ./COM1 → /dev/pts/7: gone.");
    QList<QMessageBox*> up = shown();
    ASSERT_EQ(up.size(), 1);
    EXPECT_FALSE(up[0]->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(up[0]->icon(), QMessageBox::Warning);
    EXPECT_EQ(up[0]->detailedText(), "Lost at 10:00:00: ./COM1 → /dev/pts/7: gone.");

    boxes.Notice(NoticeKind::Information, "COM-Port 1 is open again", "Open again at 10:00:05: ./COM1 → /dev/pts/9.");
    // Pending events run before the count, so the first notice may go by way of the event loop but
    // has to be gone by now.
    QApplication::processEvents();
    up = shown();
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up[0]->text(), "COM-Port 1 is open again");
    EXPECT_EQ(up[0]->icon(), QMessageBox::Information);
    // The count takes in the whole application's windows, so a notice left up would be found by a
    // later count too.
    up[0]->close();
}

}  // namespace
}  // namespace ostrel
