// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "frame_pacer.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

#include "cached_line_edit.h"
#include "text_boxes.h"

namespace ostrel {

namespace {

constexpr double ReceivedFramesPerSecond = 30;

// Screens that do not say their rate are taken to show 60 frames a second.
std::chrono::nanoseconds FrameOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const double screenHz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    const double hz = std::min(screenHz, ReceivedFramesPerSecond);
    return std::chrono::nanoseconds(static_cast<long long>(1e9 / hz));
}

}  // namespace

FramePacer::FramePacer(const QWidget& window) : window_(window), frame_(FrameOf(window)) { }

void FramePacer::SetText(QLineEdit& box, QString text)
{
    // Each pass writes the boxes in the same order, so the box after the
    // last one written is nearly always the one written next: under a fast
    // stream passes come a thousand times a second, seventy boxes each.
    auto pending = nextText_ < texts_.size() && texts_[nextText_].Box == &box
        ? texts_.begin() + static_cast<std::ptrdiff_t>(nextText_)
        : std::ranges::find(texts_, &box, &BoxText::Box);
    if (pending == texts_.end())
        pending = texts_.insert(pending, {&box, qobject_cast<CachedLineEdit*>(&box), QString()});
    pending->Text = std::move(text);
    if (!pending->Waiting) {
        pending->Waiting = true;
        ++waitingTexts_;
    }
    nextText_ = static_cast<std::size_t>(pending - texts_.begin()) + 1;
}

void FramePacer::Later(const void* key, std::string signature, std::function<void()> write)
{
    const auto given = std::ranges::find(signatures_, key, &std::pair<const void*, std::string>::first);
    if (given == signatures_.end())
        signatures_.emplace_back(key, std::move(signature));
    else if (given->second == signature)
        return;
    else
        given->second = std::move(signature);

    const auto pending = std::ranges::find(writes_, key, &std::pair<const void*, std::function<void()>>::first);
    if (pending != writes_.end())
        pending->second = std::move(write);
    else
        writes_.emplace_back(key, std::move(write));
}

// Before the first flush the last one counts as long past, also for a
// stream that is already coming when the window starts: waiting for a gap
// in it would leave the boxes unwritten for as long as it lasts.
std::chrono::nanoseconds FramePacer::Since(const QElapsedTimer& flush, std::chrono::nanoseconds frame)
{
    return flush.isValid() ? std::chrono::nanoseconds(flush.nsecsElapsed()) : 2 * frame;
}

bool FramePacer::Due(const QElapsedTimer& flush, std::chrono::nanoseconds frame, bool moreComing) const
{
    return Since(flush, frame) >= (moreComing ? 2 * frame : frame);
}

std::chrono::nanoseconds FramePacer::UntilFrame() const
{
    auto until = frame_ - Since(sinceFlush_, frame_);
    // With only the service view waiting, bytes that arrive meanwhile bring
    // texts for the received values, which must not wait for its frame.
    if (waitingTexts_ == 0 && !writes_.empty())
        until = frame_;
    if (!writes_.empty())
        until = std::min(until, ServiceFrame - Since(sinceWrites_, ServiceFrame));
    return std::max(std::chrono::nanoseconds::zero(), until);
}

bool FramePacer::FlushIfDue(bool moreComing)
{
    bool texts = waitingTexts_ > 0 && Due(sinceFlush_, frame_, moreComing);
    bool writes = !writes_.empty() && Due(sinceWrites_, ServiceFrame, moreComing);
    // The service view and the received values are written together when
    // one is due and the other's frame is near: one paint and one exchange
    // with the display server instead of two, and each still comes as
    // often as its frame says.
    writes = writes || (texts && !writes_.empty() && Since(sinceWrites_, ServiceFrame) >= ServiceFrame - frame_ / 2);
    texts = texts || (writes && waitingTexts_ > 0 && Since(sinceFlush_, frame_) >= frame_ / 2);
    if (texts)
        FlushTexts();
    if (writes)
        FlushWrites();
    return texts || writes;
}

void FramePacer::Flush()
{
    FlushTexts();
    FlushWrites();
}

void FramePacer::FlushTexts()
{
    sinceFlush_.start();
    frame_ = FrameOf(window_);
    waitingTexts_ = 0;
    nextText_ = 0;
    for (BoxText& text : texts_) {
        if (!std::exchange(text.Waiting, false))
            continue;
        if (text.Cached)
            text.Cached->Show(text.Text);
        else
            ostrel::SetText(*text.Box, text.Text);
    }
}

void FramePacer::FlushWrites()
{
    sinceWrites_.start();
    auto writes = std::exchange(writes_, {});
    for (auto& [key, write] : writes)
        write();
    writes.clear();
    writes_ = std::move(writes);
}

}  // namespace ostrel
