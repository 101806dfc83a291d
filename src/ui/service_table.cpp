// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "service_table.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace ostrel {

namespace {

// Glyphs may reach past their advance, and a pixel or two past their row:
// what stands beside a change, the rows above and below it included, is
// drawn again with it. The bearings of the box's font do not bound it, as
// a character it lacks is drawn from another font; a row's height does.
constexpr int RowOverhang = 2;

QRect WithOverhang(const QRectF& part, int overhang)
{
    return part.toAlignedRect().adjusted(-overhang, -RowOverhang, overhang, RowOverhang);
}

}  // namespace

ServiceTable::ServiceTable(QWidget* parent) : QPlainTextEdit(parent) { }

// As QPlainTextEdit::paintEvent paints the lines, with no cursor and no
// selection to draw.
void ServiceTable::PaintLines(QPainter& painter, const QRect& area) const
{
    QPointF offset = contentOffset();
    const QRect viewportRect = viewport()->rect();
    const qreal widest = document()->documentLayout()->documentSize().width();
    QRect shown = area;
    shown.setRight(std::min(shown.right(),
                            static_cast<int>(offset.x() + std::max(qreal(viewportRect.width()), widest)
                                             - document()->documentMargin() + cursorWidth())));
    painter.setBrushOrigin(offset);
    painter.setClipRect(shown, Qt::IntersectClip);
    painter.setPen(getPaintContext().palette.text().color());
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF place = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && place.bottom() >= shown.top() && place.top() <= shown.bottom())
            block.layout()->draw(&painter, offset, {}, shown);
        offset.ry() += place.height();
        if (offset.y() > viewportRect.height())
            break;
    }
}

namespace {

// Where on a row (layout x, from left to right) a change of the line lies.
std::optional<std::pair<qreal, qreal>> ChangedSpan(const QTextLine& row, const LineChange& change, qreal right)
{
    const int start = row.textStart();
    const int end = start + row.textLength();
    if (end < change.From || (!change.RestMoved && start >= change.To))
        return std::nullopt;
    const qreal left = start >= change.From ? 0 : row.cursorToX(change.From);
    return std::pair{left, change.RestMoved ? right : row.cursorToX(std::min(change.To, end))};
}

}  // namespace

QRegion ServiceTable::ChangedPart(const QTextBlock& line, QPointF offset, const LineChange& change) const
{
    const QTextLayout& layout = *line.layout();
    const qreal right = viewport()->width();
    const int overhang = fontMetrics().height();
    offset += layout.position();
    QRegion part;
    // Where a row now starts elsewhere, the line wraps anew from there.
    bool wrapsAnew = false;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine row = layout.lineAt(i);
        wrapsAnew = wrapsAnew || row.textStart() != change.RowStarts[static_cast<std::size_t>(i)];
        const auto span =
            wrapsAnew ? std::pair{-offset.x(), right - offset.x()} : ChangedSpan(row, change, right - offset.x());
        if (span) {
            const QRectF place(offset.x() + span->first, offset.y() + row.y(), span->second - span->first,
                               row.height());
            part += WithOverhang(place, overhang);
        }
    }
    return part;
}

// A program's change comes once for each line it changed, in line order.
std::optional<QRegion> ServiceTable::ChangedParts(const std::vector<LineChange>& changes) const
{
    const QTextBlock first = firstVisibleBlock();
    auto change =
        std::ranges::find_if(changes, [&first](const LineChange& c) { return c.Line >= first.blockNumber(); });
    QRegion parts;
    QPointF offset = contentOffset();
    for (QTextBlock block = first; block.isValid() && change != changes.end(); block = block.next()) {
        // Laid out anew here, as its paint would.
        const qreal height = blockBoundingRect(block).height();
        if (change->Line == block.blockNumber()) {
            if (block.layout()->lineCount() != static_cast<int>(change->RowStarts.size()))
                return std::nullopt;
            parts += ChangedPart(block, offset, *change++);
        }
        offset.ry() += height;
        if (offset.y() > viewport()->height())
            break;
    }
    return parts;
}

void ServiceTable::LinesChanged(const std::vector<LineChange>& changes)
{
    if (!view_ || !view_->Draws())
        return;
    if (const std::optional<QRegion> parts = ChangedParts(changes))
        view_->update(*parts);
    else
        view_->update();
}

void ServiceTable::AllChanged()
{
    if (view_ && view_->Draws())
        view_->update();
}

TableView::TableView(QWidget& window, ServiceTable& table) : QWidget(&window), table_(table)
{
    setObjectName(QStringLiteral("TableView"));
    // A click lands on the table beneath, which then paints itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    table.view_ = this;
    table.installEventFilter(this);
    table.viewport()->installEventFilter(this);
    connect(&table, &QPlainTextEdit::selectionChanged, this, &TableView::Follow);
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(table.horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    Place();
    raise();
    Follow();
}

bool TableView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: Follow(); break;
    case QEvent::Move:
    case QEvent::Resize: Place(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// The table paints itself while the operator works in it: its cursor, its
// selection. Its own repaints are off while the view draws it.
void TableView::Follow()
{
    const bool draws = !table_.hasFocus() && !table_.textCursor().hasSelection();
    if (draws == !isHidden())
        return;
    table_.viewport()->setUpdatesEnabled(!draws);
    setVisible(draws);
}

void TableView::Place()
{
    const QWidget& viewport = *table_.viewport();
    setGeometry(QRect(viewport.mapTo(parentWidget(), QPoint()), viewport.size()));
}

// What the viewport paints: its background, then the lines.
void TableView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QWidget& viewport = *table_.viewport();
    painter.fillRect(event->rect(), viewport.palette().brush(viewport.backgroundRole()));
    table_.PaintLines(painter, event->rect());
}

}  // namespace ostrel
