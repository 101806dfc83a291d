#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "message_boxes.h"

namespace ostrel {
namespace {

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
        if (!box)
            return;
        seen = {box->text(), box->detailedText(), box->icon()};
        box->accept();
    });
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

}  // namespace
}  // namespace ostrel
