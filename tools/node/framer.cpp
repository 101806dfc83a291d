#include "framer.h"

#include <algorithm>

namespace ostrel::node {

std::vector<Frame> Framer::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Frame> out;
    for (std::uint8_t b : bytes)
        Take(b, out);
    return out;
}

void Framer::Take(std::uint8_t byte, std::vector<Frame>& out)
{
    if (filled_ == 0 && byte != wire::StartByte) {
        ++counts_.Noise;
        return;
    }
    window_[filled_++] = byte;
    if (filled_ < window_.size())
        return;

    const bool good = wire::ChecksumHolds(window_);
    out.push_back({window_, good});
    if (good) {
        ++counts_.Good;
        filled_ = 0;
    } else {
        ++counts_.Bad;
        Resync();
    }
}

// At most eight bytes remain after the start byte is dropped, never a whole
// telegram, so it is enough to move the next 0x55 to the front and wait.
void Framer::Resync()
{
    auto rest = window_.begin() + 1;
    auto end = window_.begin() + filled_;
    auto next = std::find(rest, end, wire::StartByte);
    counts_.Noise += static_cast<std::uint64_t>(next - rest);
    filled_ = static_cast<std::size_t>(std::copy(next, end, window_.begin()) - window_.begin());
}

}  // namespace ostrel::node
