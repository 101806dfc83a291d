#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "telegram.h"

namespace ostrel::node {

// One nine-byte window the framer took from the stream, good or not.
struct Frame {
    wire::Bytes Bytes{};
    bool Good = false;
};

struct FramerCounts {
    std::uint64_t Good = 0;
    std::uint64_t Bad = 0;    // windows starting with 0x55 whose checksum failed
    std::uint64_t Noise = 0;  // bytes skipped while hunting for a start byte
};

// Cuts a byte stream into telegrams. The bus has no length field and no
// escaping, so a telegram is only ever "0x55 and the eight bytes after it".
// A window with a wrong checksum may have started on a 0x55 inside some
// other telegram, so only its start byte is dropped and the hunt goes on
// within the bytes already taken; the real start may be among them.
class Framer {
public:
    std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);
    const FramerCounts& Counts() const { return counts_; }

private:
    void Take(std::uint8_t byte, std::vector<Frame>& out);
    void Resync();

    wire::Bytes window_{};
    std::size_t filled_ = 0;
    FramerCounts counts_;
};

}  // namespace ostrel::node
