// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include <QPlainTextEdit>
#include <QRegion>
#include <QWidget>

namespace ostrel {

class TableView;

// A line of a table whose text changed from the character From up to To
// (of the new text); where the rest moved (the new text is longer or
// shorter), up to the line's end. RowStarts: where each row of the line
// started before, when the box wraps it.
struct LineChange {
    int Line = 0;
    int From = 0;
    int To = 0;
    bool RestMoved = false;
    std::vector<int> RowStarts;
};

// A multi-line box of the service panel that the program rewrites under a
// stream, drawn by a TableView over it while the operator has neither the
// focus nor a selection in it. It is the QPlainTextEdit in every other way:
// its text, cursor, selection, copying, scrolling and what a screen reader
// reads.
class ServiceTable : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ServiceTable(QWidget* parent);

    // Paints the lines within area (viewport coordinates) as the box paints
    // them without the focus or a selection, over its background.
    void PaintLines(QPainter& painter, const QRect& area) const;
    // The program rewrote these lines (in line order), or the whole text.
    void LinesChanged(const std::vector<LineChange>& changes);
    void AllChanged();

private:
    friend class TableView;
    // Where the changed characters are in the viewport; none where a line
    // now takes more or fewer rows, and everything below it moved.
    std::optional<QRegion> ChangedParts(const std::vector<LineChange>& changes) const;
    QRegion ChangedPart(const QTextBlock& line, QPointF offset, const LineChange& change) const;

    TableView* view_ = nullptr;
};

// Draws a ServiceTable in the place of its viewport, only the characters
// that changed: under a stream both tables change in every frame of the
// service view, a few characters of each line, and the table repainted
// and sent to the display server its whole viewport each time. While the
// operator has the focus or a selection in the table, the view stands
// aside and the table paints itself. The view is opaque: nothing of the
// window or the table beneath is painted where it lies.
class TableView : public QWidget {
    Q_OBJECT

public:
    TableView(QWidget& window, ServiceTable& table);

    // Whether the view draws the table now.
    bool Draws() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();
    void Place();

    ServiceTable& table_;
};

}  // namespace ostrel
