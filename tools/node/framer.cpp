// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "framer.h"

#include <algorithm>

namespace ostrel::node {

// Runs each byte through framer_, which lives on between calls, so a telegram split over two reads
// comes out of the later call.
std::vector<Frame> Framer::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Frame> out;
    for (std::uint8_t b : bytes) {
        const NodeFrameStep step = NodeFramerTake(&framer_, b);
        // Added before the outcome is tested, so bytes skipped in a step that completes no frame
        // still count.
        counts_.Noise += step.Skipped;
        if (step.Outcome == FrameNone)
            continue;
        Frame f;
        std::copy(std::begin(framer_.Frame), std::end(framer_.Frame), f.Bytes.begin());
        f.Good = step.Outcome == FrameGood;
        ++(f.Good ? counts_.Good : counts_.Bad);
        out.push_back(f);
    }
    return out;
}

}  // namespace ostrel::node
