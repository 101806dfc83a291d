// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The node's framer fed a stream in arbitrary chunks gives the frames of a
// plain reading of its rule over the whole stream, and its counts add up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framer.h"
#include "fuzz_check.h"

namespace {

using namespace ostrel;

void Require(bool holds, const char* what) { fuzz::Require(holds, "node_framer", what); }

// Hunt for a start byte, take nine; a good checksum consumes them, a bad
// one only its start byte, and the hunt goes on from the byte after it.
std::vector<node::Frame> Reference(const std::vector<std::uint8_t>& stream, std::size_t& rest)
{
    std::vector<node::Frame> frames;
    std::size_t i = 0;
    while (true) {
        while (i < stream.size() && stream[i] != wire::StartByte)
            ++i;
        if (stream.size() - i < wire::TelegramLength)
            break;
        node::Frame f;
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(i), wire::TelegramLength, f.Bytes.begin());
        f.Good = wire::ChecksumHolds(f.Bytes);
        frames.push_back(f);
        i += f.Good ? wire::TelegramLength : 1;
    }
    rest = stream.size() - i;
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte seeds the chunk sizes; the rest is the stream.
    std::uint32_t chunks = data[0] | 1u;
    const std::vector<std::uint8_t> stream(data + 1, data + size);
    node::Framer framer;
    std::vector<node::Frame> got;
    for (std::size_t at = 0; at < stream.size();) {
        chunks = chunks * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (chunks >> 16) % 20, stream.size() - at);
        const auto frames = framer.Feed(std::span(stream).subspan(at, n));
        got.insert(got.end(), frames.begin(), frames.end());
        at += n;
    }
    std::size_t rest = 0;
    const std::vector<node::Frame> expected = Reference(stream, rest);
    Require(got.size() == expected.size(), "another number of frames");
    for (std::size_t i = 0; i < got.size(); ++i)
        Require(got[i].Bytes == expected[i].Bytes && got[i].Good == expected[i].Good, "another frame");
    const auto& c = framer.Counts();
    const std::uint64_t good = std::count_if(got.begin(), got.end(), [](const node::Frame& f) { return f.Good; });
    Require(c.Good == good && c.Bad == got.size() - good, "frame counts");
    Require(c.Noise + wire::TelegramLength * c.Good + c.Bad + rest == stream.size(),
            "noise, frames and the bytes still waiting do not add up to the stream");
    return 0;
}
