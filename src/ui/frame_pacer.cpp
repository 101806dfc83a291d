#include "frame_pacer.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

#include "text_boxes.h"

namespace ostrel {

namespace {

// Screens that do not say their rate are taken to show 60 frames a second.
std::chrono::nanoseconds FrameOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const double hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    return std::chrono::nanoseconds(static_cast<long long>(1e9 / hz));
}

}  // namespace

FramePacer::FramePacer(const QWidget& window) : window_(window), frame_(FrameOf(window)) { }

void FramePacer::SetText(QLineEdit& box, QString text)
{
    const auto pending = std::ranges::find(texts_, &box, &std::pair<QLineEdit*, QString>::first);
    if (pending != texts_.end())
        pending->second = std::move(text);
    else
        texts_.emplace_back(&box, std::move(text));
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

std::chrono::nanoseconds FramePacer::SinceFlush() const
{
    return sinceFlush_.isValid() ? std::chrono::nanoseconds(sinceFlush_.nsecsElapsed()) : frame_;
}

std::chrono::nanoseconds FramePacer::UntilFrame() const
{
    return std::max(std::chrono::nanoseconds::zero(), frame_ - SinceFlush());
}

void FramePacer::FlushIfDue(bool moreComing)
{
    if (Pending() && SinceFlush() >= (moreComing ? 2 * frame_ : frame_))
        Flush();
}

void FramePacer::Flush()
{
    sinceFlush_.start();
    frame_ = FrameOf(window_);
    auto texts = std::exchange(texts_, {});
    auto writes = std::exchange(writes_, {});
    for (auto& [box, text] : texts)
        ostrel::SetText(*box, text);
    for (auto& [key, write] : writes)
        write();
    // The vectors keep their room for the next frame.
    texts.clear();
    writes.clear();
    texts_ = std::move(texts);
    writes_ = std::move(writes);
}

}  // namespace ostrel
