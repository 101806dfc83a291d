// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QString>

namespace ostrel {

class CachedLineEdit;

// Texts for the boxes of one window, written at most once per frame.
// Between two frames only the last text given to each box needs laying
// out and drawing, and a box whose text did not change costs nothing.
// Until its frame is written a box keeps the text it shows: the screen, an
// accessibility client and a test read the same text. The first text
// after a frame's time without one may be written at once, so a lone
// telegram is not held back.
//
// The received values are written 30 times a second, or at the screen's
// rate where that is lower: a value that changes faster cannot be read,
// and every frame costs drawing. The service view's writes (Later) come 10
// times a second: its tables are read line by line, not watched move, and
// laying them out is the dearest drawing the window does. Under a stream
// the two go in one frame, drawn in one paint.
class FramePacer {
public:
    explicit FramePacer(const QWidget& window);

    // The box shows this text from the next frame on.
    void SetText(QLineEdit& box, QString text);
    // Runs write at the next frame of the service view; a later write with the same key
    // replaces it, so only the last one given before the frame runs. The
    // signature stands for what write shows: a write with the signature of
    // the one given last for that key would show nothing new and is dropped.
    void Later(const void* key, std::string signature, std::function<void()> write);

    bool Pending() const { return waitingTexts_ > 0 || !writes_.empty(); }
    // How long until the pending texts may be written; zero when they may
    // now. At most a frame of the received values while anything is pending.
    std::chrono::nanoseconds UntilFrame() const;
    // Writes the pending texts when their frame has come, and says whether
    // it wrote any. While more is still coming they wait for it, up to one
    // frame more, so that a frame shows everything that arrived before it.
    bool FlushIfDue(bool moreComing);
    // Writes every pending text now.
    void Flush();

private:
    static constexpr std::chrono::nanoseconds ServiceFrame{100'000'000};

    static std::chrono::nanoseconds Since(const QElapsedTimer& flush, std::chrono::nanoseconds frame);
    bool Due(const QElapsedTimer& flush, std::chrono::nanoseconds frame, bool moreComing) const;
    void FlushTexts();
    void FlushWrites();

    // A box the pacer has been given a text for, once; whether the text
    // waits for the next frame. The boxes stay from frame to frame, and with
    // them what kind of box each is, which a received box is not asked
    // again seventy times a frame.
    struct BoxText {
        QLineEdit* Box;
        CachedLineEdit* Cached;
        QString Text;
        bool Waiting = false;
    };

    const QWidget& window_;
    std::chrono::nanoseconds frame_;
    QElapsedTimer sinceFlush_;
    QElapsedTimer sinceWrites_;
    std::vector<BoxText> texts_;
    std::size_t waitingTexts_ = 0;
    // Where the box after the one written last stands in texts_.
    std::size_t nextText_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> writes_;
    std::vector<std::pair<const void*, std::string>> signatures_;
};

}  // namespace ostrel
