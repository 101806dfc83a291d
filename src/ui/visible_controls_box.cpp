// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "visible_controls_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMimeData>
#include <QTextCursor>

#include "text_boxes.h"

namespace ostrel {

namespace {

// One UTF-16 unit, like each character it replaces, so drawing it shifts no position.
constexpr char16_t MiddleDot = 0x00b7;

// Positions in the drawn text are positions in the text given: the two
// differ only in the characters drawn as dots. A text given with CR LF
// line ends has fewer characters in the box.
QString GivenBetween(const VisibleControlsBox& box, int start, int end)
{
    const QString given = box.Text();
    // The document counts a closing paragraph separator that belongs to no text, hence the minus
    // one. "a\nb" has 3 characters on both sides and is cut from the given text; "a\r\nb" has 4
    // against 3, so the drawn text is cut instead, dots included.
    if (given.size() != box.document()->characterCount() - 1)
        return box.toPlainText().mid(start, end - start);
    return given.mid(start, end - start);
}

// What a screen reader reads of the box: the text given, not its dots.
// Everything but the text is the box's own.
class VisibleControlsAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit VisibleControlsAccessible(VisibleControlsBox* box) : QAccessibleWidget(box, QAccessible::EditableText) { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the text interface is the second base, at another address than the
        // object's start, and the caller gets only a void pointer.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Box().Text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = Box().isReadOnly();
        s.editable = !Box().isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor cursor = Box().textCursor();
        *start = *end = 0;
        // A text cursor holds one selection at most, so index 0 is the only one; any other index
        // reports an empty range.
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return Box().textCursor().hasSelection() ? 1 : 0; }
    // With room for one selection, adding one replaces the one before.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Placing the cursor without keeping its anchor drops the selection and leaves the cursor
        // where it was.
        if (index == 0)
            setCursorPosition(cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        // textCursor gives a copy, so nothing changes in the box until setTextCursor. The start
        // becomes the anchor and the end the cursor.
        QTextCursor cursor = Box().textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        Box().setTextCursor(cursor);
    }
    int cursorPosition() const override { return Box().textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = Box().textCursor();
        cursor.setPosition(position);
        Box().setTextCursor(cursor);
    }
    QString text(int start, int end) const override { return GivenBetween(Box(), start, end); }
    int characterCount() const override { return Box().document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
        // Only the copy is moved; the operator's cursor stays. The rectangle comes in viewport
        // coordinates, while accessibility works in screen coordinates.
        QTextCursor cursor = Box().textCursor();
        cursor.setPosition(offset);
        const QRect r = Box().cursorRect(cursor);
        return {Box().viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Box().cursorForPosition(Box().viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int end) override
    {
        // Selecting puts the cursor at the end of the substring, and that is the place scrolled
        // into view. The operator's own selection is replaced.
        setSelection(0, start, end);
        Box().ensureCursorVisible();
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }

private:
    // The cast holds because AccessibleFor makes this interface for no other class of widget.
    VisibleControlsBox& Box() const { return *static_cast<VisibleControlsBox*>(widget()); }
};

// Qt asks with the class name of the object and then those of its base classes, so a subclass is
// served too. A null result lets Qt go on to its other factories.
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String(VisibleControlsBox::staticMetaObject.className()) && object->isWidgetType())
        return new VisibleControlsAccessible(static_cast<VisibleControlsBox*>(object));
    return nullptr;
}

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

VisibleControlsBox::VisibleControlsBox(QWidget* parent) : QPlainTextEdit(parent)
{
    // Once for every box: a screen reader asks the factory for each.
    static const bool Installed = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    (void)Installed;
}

// Gives what SetText stored last; typing or AppendLines does not change it.
QString VisibleControlsBox::Text() const { return ShownText(*this); }

// Qt calls this for copying and dragging and takes ownership of the result. Plain text alone is
// set, so a copied control character arrives as itself while GivenBetween can use the given text.
QMimeData* VisibleControlsBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(GivenBetween(*this, cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

}  // namespace ostrel
