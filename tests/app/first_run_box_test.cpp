// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <vector>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include "configuration.h"
#include "events.h"
#include "message_boxes.h"
#include "on_display.h"

namespace ostrel {
namespace {

// What the box showed, with its details open.
struct Seen {
    QString Label;
    QString Copied;
    int DetailLines = 0;
    int VisibleDetailLines = 0;
    int DetailScrollRange = -1;
};

// The lines of the details as laid out, and how many of them lie wholly
// within the part of the details in sight.
void CountDetailLines(QTextEdit& details, Seen& seen)
{
    const int shown = details.viewport()->height();
    for (QTextBlock block = details.document()->begin(); block.isValid(); block = block.next()) {
        const qreal top = details.document()->documentLayout()->blockBoundingRect(block).top();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            ++seen.DetailLines;
            if (top + line.y() + line.height() <= shown)
                ++seen.VisibleDetailLines;
        }
    }
    seen.DetailScrollRange = details.verticalScrollBar()->maximum();
}

// The operator selects the box's text and copies it, then opens the details.
void LookAt(QMessageBox& box, Seen& seen)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen.Label = label->text();
    label->setSelection(0, static_cast<int>(label->text().size()));
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    testing::PumpEventsUntil([&] { return !QApplication::clipboard()->text().isEmpty(); });
    testing::PumpEventsFor(100);
    seen.Copied = QApplication::clipboard()->text();
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    testing::PumpEventsFor(100);
    if (auto* details = box.findChild<QTextEdit*>(); details && details->isVisible())
        CountDetailLines(*details, seen);
}

// Where Qt may break a line of the label inside the folder's path, from its
// opening quote to its closing one.
std::vector<qsizetype> BreaksInsidePath(const QString& label, const QString& folder)
{
    const qsizetype start = label.indexOf(QStringLiteral("\"") + folder.front());
    const qsizetype end = label.indexOf(u'"', start + 1);
    std::vector<qsizetype> inside;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, label);
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary())
        if (at > start && at <= end)
            inside.push_back(at);
    return inside;
}

using FirstRunBox = OnDisplay;

// The box of a console started from the menu into an empty bus folder: its
// text the console's own, the folder's path never broken over two lines (Qt
// breaks after a slash or a hyphen), what is copied from it the text itself,
// and every line of its details in sight without scrolling (Qt gives them
// room for about five).
TEST_F(FirstRunBox, KeepsItsPathWholeAndShowsAllItsDetails)
{
    const ConfigurationFailure failure{QStringLiteral("/home/ann-marie/.config/ostrel"),
                                       QStringLiteral("No such file or directory")};
    const QString text = ConfigurationFailureText(failure);
    QtMessageBoxes boxes;
    Seen seen;
    QTimer looker;
    looker.setInterval(10);
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        looker.stop();
        LookAt(*box, seen);
        box->accept();
    });
    looker.start();
    boxes.Error(text, ConfigurationFailureDetails(failure));

    EXPECT_EQ(QString(seen.Label).remove(QChar(0x2060)).toStdString(), text.toStdString());
    EXPECT_EQ(BreaksInsidePath(seen.Label, failure.Folder), std::vector<qsizetype>{}) << seen.Label.toStdString();
    EXPECT_EQ(seen.Copied.toStdString(), text.toStdString());
    EXPECT_GE(seen.DetailLines, 9);
    EXPECT_EQ(seen.VisibleDetailLines, seen.DetailLines);
    EXPECT_EQ(seen.DetailScrollRange, 0);
}

}  // namespace
}  // namespace ostrel
