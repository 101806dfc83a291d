#include "text_boxes.h"

#include <QScrollBar>
#include <QTextCursor>

namespace ostrel {

namespace {

constexpr const char* ShownTextProperty = "ostrelShownText";

}  // namespace

void SetText(QLineEdit& box, const QString& text)
{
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

void SetText(QPlainTextEdit& box, const QString& text)
{
    const QVariant shown = box.property(ShownTextProperty);
    if (shown.isValid() && shown.toString() == text && !box.document()->isModified())
        return;

    const int scroll = box.verticalScrollBar()->value();
    const QTextCursor cursor = box.textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();

    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setPlainText(lines);
    box.setProperty(ShownTextProperty, text);
    box.document()->setModified(false);

    QTextCursor restored = box.textCursor();
    const int end = box.document()->characterCount() - 1;
    restored.setPosition(std::min(anchor, end));
    restored.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    box.setTextCursor(restored);
    box.verticalScrollBar()->setValue(scroll);
}

void AppendLine(QPlainTextEdit& box, const QString& line)
{
    QString shown = line.left(LongestShownLine);
    if (line.size() > LongestShownLine)
        shown += QStringLiteral(" [%1 more characters not shown]").arg(line.size() - LongestShownLine);
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown + QLatin1Char('\n'));
}

QString ShownText(const QPlainTextEdit& box) { return box.property(ShownTextProperty).toString(); }

}  // namespace ostrel
