// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_boxes.h"

#include <algorithm>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "cached_line_edit.h"
#include "service_table.h"

namespace ostrel {

namespace {

constexpr const char* ShownTextProperty = "ostrelShownText";

// Characters that setPlainText also starts a new line at, besides LF: CR,
// the paragraph separator, and the two that QTextDocument keeps for the
// start and end of a frame.
bool HasOtherLineBreaks(const QString& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
    });
}

std::vector<int> RowStarts(const QTextLayout& layout)
{
    std::vector<int> starts;
    starts.reserve(static_cast<std::size_t>(layout.lineCount()));
    for (int i = 0; i < layout.lineCount(); ++i)
        starts.push_back(layout.lineAt(i).textStart());
    return starts;
}

// How many characters two texts share at their start, and at their end
// beyond those.
std::pair<qsizetype, qsizetype> SharedEnds(const QString& old, const QString& now)
{
    const qsizetype shorter = std::min(old.size(), now.size());
    qsizetype start = 0;
    while (start < shorter && old[start] == now[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && old[old.size() - 1 - end] == now[now.size() - 1 - end])
        ++end;
    return {start, end};
}

// Rewrites only the characters that differ, line by line, when the box
// holds as many lines as the text and nothing the operator typed: under a
// stream most of a table is the same from one frame to the next, and the
// lines left alone are neither laid out nor drawn again. A line break of
// any kind but LF would split lines differently from setPlainText, so such
// a text is not taken.
std::optional<std::vector<LineChange>> ReplaceChangedLines(QPlainTextEdit& box, const QString& lines)
{
    QTextDocument& document = *box.document();
    if (document.isModified() || HasOtherLineBreaks(lines))
        return std::nullopt;
    const QStringList parts = lines.split(QLatin1Char('\n'));
    if (parts.size() != document.blockCount())
        return std::nullopt;
    std::vector<LineChange> changes;
    // setPlainText leaves no history to undo either.
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextBlock block = document.begin();
    for (const QString& part : parts) {
        const QString old = block.text();
        if (old != part) {
            // The new characters go in after the old before the old go: a
            // cursor at the line's start stays there, as the operator's
            // cursor does, which would otherwise need placing again.
            const auto [same, sameEnd] = SharedEnds(old, part);
            const auto start = static_cast<qsizetype>(block.position());
            changes.push_back({block.blockNumber(), static_cast<int>(same), static_cast<int>(part.size() - sameEnd),
                               old.size() != part.size(), RowStarts(*block.layout())});
            cursor.setPosition(static_cast<int>(start + old.size() - sameEnd));
            cursor.insertText(part.mid(same, part.size() - sameEnd - same));
            cursor.setPosition(static_cast<int>(start + same));
            cursor.setPosition(static_cast<int>(start + old.size() - sameEnd), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        block = block.next();
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(true);
    return changes;
}

// A place in a multi-line box: its line and how far into it.
struct LinePlace {
    int Line;
    int Column;
};

LinePlace PlaceOf(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    return {block.blockNumber(), position - block.position()};
}

// The same line and column, or the nearest end where the text is shorter.
int PositionOf(const QTextDocument& document, LinePlace place)
{
    const QTextBlock block = document.findBlockByNumber(std::min(place.Line, document.blockCount() - 1));
    return block.position() + std::min(place.Column, block.length() - 1);
}

// A line's glyphs are kept once laid out, so that drawing it does not
// shape its text again on every repaint.
void KeepGlyphs(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
}

}  // namespace

void SetText(QLineEdit& box, const QString& text)
{
    if (auto* cached = qobject_cast<CachedLineEdit*>(&box)) {
        cached->Show(text);
        return;
    }
    if (box.text() == text) {
        box.setModified(false);
        return;
    }
    box.setText(text);
    // The cursor would stand at the end, and a text wider than its box
    // would show its end: "nter" for "Pointer".
    if (box.isReadOnly())
        box.setCursorPosition(0);
}

void SetText(QPlainTextEdit& box, const QString& text) { SetText(box, text, text); }

void SetText(QPlainTextEdit& box, const QString& text, const QString& shown)
{
    const QVariant given = box.property(ShownTextProperty);
    if (given.isValid() && given.toString() == text && !box.document()->isModified())
        return;

    const int scroll = box.verticalScrollBar()->value();
    const QTextCursor cursor = box.textCursor();
    const LinePlace anchor = PlaceOf(*box.document(), cursor.anchor());
    const LinePlace position = PlaceOf(*box.document(), cursor.position());

    QString lines = shown;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::optional<std::vector<LineChange>> changes = ReplaceChangedLines(box, lines);
    if (!changes)
        box.setPlainText(lines);
    KeepGlyphs(*box.document());
    box.setProperty(ShownTextProperty, text);
    box.document()->setModified(false);

    // The cursor and the selection stay on their lines, whatever lines
    // above them changed their length: each line is a record.
    QTextCursor restored = box.textCursor();
    const int restoredAnchor = PositionOf(*box.document(), anchor);
    const int restoredPosition = PositionOf(*box.document(), position);
    // Placing a cursor lays out its line.
    if (restored.anchor() != restoredAnchor || restored.position() != restoredPosition) {
        restored.setPosition(restoredAnchor);
        restored.setPosition(restoredPosition, QTextCursor::KeepAnchor);
        box.setTextCursor(restored);
    }
    box.verticalScrollBar()->setValue(scroll);
    if (auto* table = qobject_cast<ServiceTable*>(&box))
        changes ? table->LinesChanged(*changes) : table->AllChanged();
}

void ShownLines::Add(const QString& line)
{
    if (count_++ >= MostShownLines)
        return;
    text_ += line.left(LongestShownLine);
    if (line.size() > LongestShownLine)
        text_ += QStringLiteral(" [%1 more characters not shown]").arg(line.size() - LongestShownLine);
    text_ += QLatin1Char('\n');
}

QString ShownLines::Text() const
{
    if (count_ <= MostShownLines)
        return text_;
    return text_ + QStringLiteral("[%1 more lines not shown]\n").arg(count_ - MostShownLines);
}

void AppendLines(QPlainTextEdit& box, const QString& lines)
{
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
}

QString ShownText(const QLineEdit& box)
{
    const auto* cached = qobject_cast<const CachedLineEdit*>(&box);
    return cached ? cached->Shown() : box.text();
}

QString ShownText(const QPlainTextEdit& box) { return box.property(ShownTextProperty).toString(); }

}  // namespace ostrel
