// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "box_accessibles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>

#include "text_boxes.h"
#include "visible_controls_box.h"

namespace ostrel {

namespace {

// The text of a box as a screen reader reads it: the raw strings box's as
// given, another box's as it shows it.
QString TextBetween(const QPlainTextEdit& box, int start, int end)
{
    if (const auto* raw = qobject_cast<const VisibleControlsBox*>(&box))
        return raw->TextBetween(start, end);
    return box.toPlainText().mid(start, end - start);
}

// A box a screen reader reads as text, with no text to be written: its
// value is all its text, and it gives no text attributes.
class TextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::EditableText) { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }
    using QAccessibleTextInterface::text;

    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }
};

// What a screen reader reads of the raw strings box: the text given, not
// its dots; and of a read-only box, its text, which the reader cannot
// change: neither box offers text to be written. Everything but the text
// is the box's own.
class PlainTextAccessible : public TextAccessible {
public:
    explicit PlainTextAccessible(QPlainTextEdit* box) : TextAccessible(box) { }
    using TextAccessible::text;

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
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return Box().textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            setCursorPosition(cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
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
    QString text(int start, int end) const override { return TextBetween(Box(), start, end); }
    int characterCount() const override { return Box().document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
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
        setSelection(0, start, end);
        Box().ensureCursorVisible();
    }

private:
    QPlainTextEdit& Box() const { return *static_cast<QPlainTextEdit*>(widget()); }
};

// A read-only single-line box as a screen reader reads it: the text it
// shows (a received box drawn by its view included), its selection and
// cursor, and no text to be written.
class ReadOnlyLineAccessible : public TextAccessible {
public:
    explicit ReadOnlyLineAccessible(QLineEdit* box) : TextAccessible(box) { }
    using TextAccessible::text;

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && Box().hasSelectedText()) {
            *start = Box().selectionStart();
            *end = *start + Box().selectionLength();
        }
    }
    int selectionCount() const override { return Box().hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            Box().deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            Box().setSelection(start, end - start);
    }
    int cursorPosition() const override { return Box().cursorPosition(); }
    void setCursorPosition(int position) override { Box().setCursorPosition(position); }
    QString text(int start, int end) const override { return ShownText(Box()).mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(ShownText(Box()).size()); }
    // Where the box draws the character: its text placed in the box by
    // the box's alignment.
    QRect characterRect(int offset) const override
    {
        const QLineEdit& box = Box();
        const QString shown = ShownText(box);
        const QFontMetrics metrics(box.font());
        const QRect contents = box.contentsRect().marginsRemoved(box.textMargins());
        const QRect line = QStyle::alignedRect(box.layoutDirection(), box.alignment(),
                                               QSize(metrics.horizontalAdvance(shown), metrics.height()), contents);
        const QPoint at(line.left() + metrics.horizontalAdvance(shown.left(offset)), line.top());
        return {box.mapToGlobal(at), QSize(metrics.horizontalAdvance(shown.mid(offset, 1)), metrics.height())};
    }
    int offsetAtPoint(const QPoint& point) const override { return Box().cursorPositionAt(Box().mapFromGlobal(point)); }
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }

private:
    QLineEdit& Box() const { return *static_cast<QLineEdit*>(widget()); }
};

bool Named(const QString& className, const QMetaObject& kind) { return className == QLatin1String(kind.className()); }

QAccessibleInterface* AccessibleFor(const QString& className, QObject* object)
{
    if (Named(className, VisibleControlsBox::staticMetaObject) && object->isWidgetType())
        return new PlainTextAccessible(static_cast<VisibleControlsBox*>(object));
    if (auto* box = qobject_cast<QPlainTextEdit*>(object);
        box && Named(className, QPlainTextEdit::staticMetaObject) && box->isReadOnly())
        return new PlainTextAccessible(box);
    if (auto* box = qobject_cast<QLineEdit*>(object);
        box && Named(className, QLineEdit::staticMetaObject) && box->isReadOnly())
        return new ReadOnlyLineAccessible(box);
    return nullptr;
}

}  // namespace

void InstallBoxAccessibles()
{
    // A screen reader asks the factory for every box.
    static const bool Installed = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    (void)Installed;
}

}  // namespace ostrel
