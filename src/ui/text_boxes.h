// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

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
// The same, the box drawing shown in its place: a text of as many
// characters, line for line, that only looks different (control bytes as dots).
// ShownText still gives text.
void SetText(QPlainTextEdit& box, const QString& text, const QString& shown);

// Lines longer than this are shown cut, with a note of how much is left
// out: the text layout of a line of megabytes holds the window for minutes.
inline constexpr qsizetype LongestShownLine = 1000;

// Lines past this many are counted, not shown: Qt's document takes a few
// microseconds for each line it holds, and half a million short lines would
// keep the window from coming up for seconds.
inline constexpr qsizetype MostShownLines = 10000;

// Lines gathered for the end of a multi-line box as it shows them: each cut
// past LongestShownLine characters, and after MostShownLines lines a note
// of how many more there were.
class ShownLines {
public:
    void Add(const QString& line);
    QString Text() const;

private:
    QString text_;
    qsizetype count_ = 0;
};

// Adds lines, each ended by LF, at the end of a multi-line box in one
// insert, in time proportional to the lines; the operator's cursor and
// scroll position stay. One insert per line would cost the document's and
// the scroll bar's work every time.
void AppendLines(QPlainTextEdit& box, const QString& lines);

// The text a single-line box shows: a received box drawn by its view
// shows the text last given, which its line edit may not hold.
QString ShownText(const QLineEdit& box);
// The text last given to a multi-line box, with its CR LF line ends.
QString ShownText(const QPlainTextEdit& box);

}  // namespace ostrel
