#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace ostrel {

// Replace a box's text only when it differs, so a pass that changes
// nothing neither repaints nor disturbs the operator's cursor or scroll
// position. Multi-line texts separate lines with CR LF, as the program
// builds them; the box shows them as lines. A read-only single-line box
// shows the start of its text.
void SetText(QLineEdit& box, const QString& text);
void SetText(QPlainTextEdit& box, const QString& text);

// Lines longer than this are shown cut, with a note of how much is left
// out: the text layout of a line of megabytes holds the window for minutes.
inline constexpr qsizetype LongestShownLine = 1000;

// Adds one line at the end of a multi-line box, in time proportional to the
// line, whatever the box holds already; the operator's cursor and scroll
// position stay.
void AppendLine(QPlainTextEdit& box, const QString& line);

// The text last given to a multi-line box, with its CR LF line ends.
QString ShownText(const QPlainTextEdit& box);

}  // namespace ostrel
