// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "visible_controls_box.h"

#include <QMimeData>
#include <QTextCursor>

#include "box_accessibles.h"
#include "text_boxes.h"

namespace ostrel {

namespace {

// One UTF-16 unit, like each character it replaces, so drawing it shifts no position.
constexpr char16_t MiddleDot = 0x00b7;

// Covers 0x00 to 0x1f and 0x7f to 0x9f; the space at 0x20 and the no-break space at 0xa0 stay. CR,
// LF and tab become dots as well.
QChar Visible(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u < 0xa0) ? QChar(MiddleDot) : c;
}

}  // namespace

// Keeps the length, as SetText needs of its shown text. Line ends turn into dots too, so pass text
// without the breaks that are to remain breaks.
QString WithVisibleControls(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown)
        c = Visible(c);
    return shown;
}

VisibleControlsBox::VisibleControlsBox(QWidget* parent) : ServiceTable(parent) { InstallBoxAccessibles(); }

// Gives what SetText stored last; typing or AppendLines does not change it.
QString VisibleControlsBox::Text() const { return ShownText(*this); }

// Positions in the drawn text are positions in the text given: the two
// differ only in the characters drawn as dots. A text given with CR LF
// line ends has fewer characters in the box.
QString VisibleControlsBox::TextBetween(int start, int end) const
{
    const QString given = Text();
    if (given.size() != document()->characterCount() - 1)
        return toPlainText().mid(start, end - start);
    return given.mid(start, end - start);
}

QMimeData* VisibleControlsBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

}  // namespace ostrel
