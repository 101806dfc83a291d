// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <QImage>
#include <QLineEdit>

namespace ostrel {

struct LookFacts;

// A single-line box that copies each look it has drawn once instead of
// drawing it again. Under a stream the received boxes change every frame
// among a few hundred texts, and drawing each anew (the style's rounded
// frame, laying out and drawing the text) would take most of the console's
// time.
// A look is what QLineEdit itself paints for the text, the size, the font,
// the colours and the state, over what lies behind the box: its rounded
// corners let the window and the neighbouring boxes show through, so a
// look is copied only where it lies over what it was taken over. What the
// screen shows is then pixel for pixel what QLineEdit would have painted.
// While the box has the focus or a selection it is painted as a QLineEdit.
//
// Boxes of a ReceivedView are drawn by the view, all changed ones in one
// paint, and paint nothing themselves unless they have the focus or a
// selection: then the box is the real line edit in its place.
//
// While the view draws the box, a text given by Show is what the box shows
// and what Shown reads, and the line edit takes it only when something
// needs it as a line edit's text: the focus, a selection, a look to be
// taken, a screen reader. Laying out each new text as QLineEdit does would
// take a quarter of the console's time under a stream, for texts that are
// drawn from kept looks all the same.
class CachedLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CachedLineEdit(QWidget* parent = nullptr);
    ~CachedLineEdit() override;
    CachedLineEdit(const CachedLineEdit&) = delete;
    CachedLineEdit& operator=(const CachedLineEdit&) = delete;

    // Leaves the box's drawing to the view it lies over, which repaints
    // what a new text changes of it (ChangedPart) when told ShownTextChanged.
    void DrawnByView(QWidget& view);
    // Where a new text changes the box's look, in box coordinates: inside
    // its frame, where QLineEdit draws the text.
    QRect ChangedPart() const;
    // Whether the box paints itself now: it has the focus or a selection.
    bool PaintsItself() const;
    // The box shows text from now on.
    void Show(const QString& text);
    // The text the box shows.
    QString Shown() const;
    // While a screen reader is on, the line edit holds every text shown.
    void SetScreenReaderOn(bool on);

    // Draws the box onto a painter that stands at its top left and paints
    // on the window, for its part in region (box coordinates).
    void PaintInView(QPainter& painter, const QRegion& region);

    // How many looks all boxes of this kind keep between them, and in how
    // many bytes; boxes given ever new texts keep no more than the bound.
    static qsizetype LooksKept();
    static qsizetype LookBytesKept();
    // How many looks have been taken, kept since or not.
    static qsizetype LooksTaken();
    static constexpr qsizetype MostLookBytes = 4 << 20;

signals:
    // The text shown changed.
    void ShownTextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool PaintKeptLook(QPainter& painter, const QRegion& region);
    void TakeLook();
    // While the view draws the box, the box's own repaints would repaint
    // its whole place and whatever overlaps it; the view repaints less.
    void FollowPaintsItself();

    // The kind of box it is now, for the looks it shares with boxes alike.
    quint64 Kind() const;
    // Whether the line edit itself keeps the text shown.
    bool HoldsShownText() const;
    // Gives the line edit the text shown, for what reads it as a line
    // edit's: the focus, a screen reader, a look to be taken.
    void TakeShownText();

    bool takingLook_ = false;
    bool takingText_ = false;
    bool screenReaderOn_ = false;
    QWidget* view_ = nullptr;
    // The text shown while the view draws the box.
    QString shown_;
    // What the box was when its kind was last found, and that kind: a box
    // is quickly compared with itself, as it shares its font and palette
    // with what was taken of them, and slowly with a kind found for others.
    mutable std::unique_ptr<LookFacts> kindFacts_;
    mutable quint64 kind_ = 0;
    bool drawingForView_ = false;
    // ChangedPart as last found: the style's rectangle is asked once, not
    // for every text under a stream; a new size, font or style asks again.
    mutable QRect changedPart_;
    // What lay behind the box when it was last painted whole without a
    // look, for the look to be taken over.
    QImage behind_;
};

}  // namespace ostrel
