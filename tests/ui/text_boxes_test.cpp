// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>

#include "text_boxes.h"

namespace ostrel {
namespace {

// Rewrites a QPlainTextEdit through SetText and holds the result against a box filled by
// setPlainText, or against positions worked out by hand. Each test makes its own box, writes a
// first text, sometimes places a cursor or types, then writes again; the second write is the one
// under test. Texts go in with CRLF line ends and come back from ShownText as they were given,
// while toPlainText shows LF. Lines makes that change for the reference box and leaves a lone CR
// or LF alone.
QString Lines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

// Whatever the box held before, it holds what setPlainText would have
// left, with no history to undo.
TEST(MultiLineBox, HoldsWhatSetPlainTextLeaves)
{
    struct Case {
        const char* What;
        QString Before;
        QString After;
    };
    const Case cases[] = {
        {"one line of a table changed", "0->1-True-\r\n1->2-True-\r\n", "0->1-True-\r\n1->7-False-\r\n"},
        {"characters put before, between and after the same ones", "5-1\r\n77\r\n9\r\n", "15-1\r\n787\r\n99\r\n"},
        {"characters taken from the start and the end", "15-1\r\n787\r\n99\r\n", "5-1\r\n77\r\n9\r\n"},
        {"every line changed", "a\r\nb\r\nc\r\n", "xx\r\n\r\nyyy\r\n"},
        {"a line more", "a\r\nb\r\n", "a\r\nb\r\nc\r\n"},
        {"a line less", "a\r\nb\r\nc\r\n", "a\r\nc\r\n"},
        {"a lone CR and LF among received bytes", QString::fromLatin1("\x04\x01\t\x02\x03\t", 6),
         QString::fromLatin1("\x04\r\t\x0a\x03\t", 6)},
        {"bytes of every kind", QStringLiteral("x\ty\t"), QString::fromLatin1("\0\x7f\xa0\xff\x1b\t", 6)},
        {"other characters that start a line", "a\r\nb\r\nc\r\n",
         QStringLiteral("x\u2029y\r\nb\r\nz") + QChar(0xfdd0) + QStringLiteral("w\r\n")},
        {"from empty", "", "a\r\nb\r\n"},
        {"to empty", "a\r\nb\r\n", ""},
    };
    for (const Case& c : cases) {
        QPlainTextEdit box;
        // The first text goes in through SetText too, so the second call meets the state an
        // earlier pass leaves, not a box filled some other way.
        SetText(box, c.Before);
        SetText(box, c.After);
        QPlainTextEdit reference;
        reference.setPlainText(Lines(c.After));
        EXPECT_EQ(box.toPlainText(), reference.toPlainText()) << c.What;
        EXPECT_EQ(box.document()->blockCount(), reference.document()->blockCount()) << c.What;
        // This compares with the text as given, not with toPlainText, which shows CRLF as one LF
        // and turns U+2029 into a line break. The received characters must survive that.
        EXPECT_EQ(ShownText(box), c.After) << c.What;
        EXPECT_FALSE(box.document()->isUndoAvailable()) << c.What;
        EXPECT_FALSE(box.document()->isModified()) << c.What;
    }
}

// Under a stream most lines of the decoded table stay as they were; those
// are neither laid out nor drawn again.
TEST(MultiLineBox, OnlyTheChangedLinesAreRewritten)
{
    QPlainTextEdit box;
    SetText(box, "0->1-\r\n1->2-\r\n2->3-\r\n");
    std::vector<int> revisions;
    // The loop sees four blocks, not three: the text ends in a line break, so an empty block
    // follows it. That is the fourth value in the expected vector.
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        revisions.push_back(block.revision());

    SetText(box, "0->1-\r\n1->9-\r\n2->3-\r\n");
    std::vector<bool> rewritten;
    int i = 0;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        rewritten.push_back(block.revision() != revisions[i++]);
    EXPECT_EQ(rewritten, std::vector<bool>({false, true, false, false}));
}

// A rewrite leaves the operator's cursor and selection where they were,
// within the new text.
TEST(MultiLineBox, TheOperatorsSelectionStays)
{
    struct Case {
        const char* What;
        int Anchor;
        int Position;
        QString After;
        int AnchorAfter;
        int PositionAfter;
    };
    // Positions count a line break as one. In the starting text the second line begins at 6 and
    // ends at 11, and the document ends at 12. A cursor at 8 is two characters into the second
    // line; when the first line becomes "0->100-", seven characters long, the second begins at 8
    // and the cursor belongs at 10. Where the new text is too short, the position stops at its
    // end, as 12 becomes 6.
    const Case cases[] = {
        {"the cursor at the start", 0, 0, "0->9-\r\n1->2-\r\n", 0, 0},
        {"a selection in a changed line", 4, 1, "0->9-\r\n1->2-\r\n", 4, 1},
        {"a selection over lines", 2, 9, "0->7-\r\n1->8-\r\n", 2, 9},
        {"a selection past the new end", 3, 12, "0->1-\r\n", 3, 6},
        // Lines above that grow or shrink leave the cursor on its line.
        {"the cursor below a line grown", 8, 8, "0->100-\r\n1->2-\r\n", 10, 10},
        {"the cursor below a line shrunk", 9, 9, "0-\r\n1->2-\r\n", 6, 6},
        {"a selection below a line grown", 7, 10, "0->100-\r\n1->222-\r\n", 9, 12},
        {"a selection over a line grown", 2, 9, "0->100-\r\n1->2-\r\n", 2, 11},
        {"the cursor at a line's end, the line shrunk", 11, 11, "0->1-\r\n1-\r\n", 8, 8},
    };
    for (const Case& c : cases) {
        QPlainTextEdit box;
        SetText(box, "0->1-\r\n1->2-\r\n");
        QTextCursor selection = box.textCursor();
        // The first setPosition moves anchor and cursor together; the second, with KeepAnchor,
        // moves the cursor alone. An anchor of 4 and a position of 1 thus make a backward
        // selection, whose direction has to survive.
        selection.setPosition(c.Anchor);
        selection.setPosition(c.Position, QTextCursor::KeepAnchor);
        box.setTextCursor(selection);
        SetText(box, c.After);
        EXPECT_EQ(box.textCursor().anchor(), c.AnchorAfter) << c.What;
        EXPECT_EQ(box.textCursor().position(), c.PositionAfter) << c.What;
    }
}

// What the operator typed is replaced whole, as on every pass.
TEST(MultiLineBox, WhatTheOperatorTypedIsReplaced)
{
    QPlainTextEdit box;
    SetText(box, "a\r\nb\r\n");
    // The typed text lands in the empty last line, so the box no longer holds what SetText last
    // wrote when the next text comes.
    box.moveCursor(QTextCursor::End);
    box.insertPlainText("typed");
    SetText(box, "a\r\nc\r\n");
    EXPECT_EQ(box.toPlainText(), "a\nc\n");
    EXPECT_FALSE(box.document()->isModified());
}

}  // namespace
}  // namespace ostrel
