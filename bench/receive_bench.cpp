// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receive path without widgets: bytes from memory through the ring,
// the framing into slots and the decoding into records, pass by pass as
// the loop runs it. Records for this station are marked treated after each
// pass, as the display does.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "decode.h"
#include "receive.h"
#include "traffic.h"

namespace {

using namespace ostrel;

constexpr std::uint8_t Console = 1;
constexpr std::uint8_t Node = 4;
constexpr std::uint32_t Telegrams = 100000;

// A port whose received bytes are a buffer in memory.
class MemoryPort final : public SerialComponent {
public:
    explicit MemoryPort(const std::string& bytes) : bytes_(bytes) { }

    SerialStatus SetCommPort(std::int16_t) override { return {}; }
    std::int16_t CommPort() const override { return 1; }
    SerialStatus SetSettings(std::string_view) override { return {}; }
    SerialStatus SetHandshaking(int) override { return {}; }
    SerialStatus SetInputLen(int length) override
    {
        inputLen_ = static_cast<std::size_t>(length);
        return {};
    }
    SerialStatus SetRThreshold(int) override { return {}; }
    SerialStatus SetDTREnable(bool) override { return {}; }
    SerialStatus SetRTSEnable(bool) override { return {}; }
    SerialStatus SetPortOpen(bool) override { return {}; }
    bool PortOpen() const override { return true; }
    std::optional<PortLoss> TakeLoss() override { return std::nullopt; }
    int InBufferCount() override { return static_cast<int>(bytes_.size() - read_); }
    std::string Input() override
    {
        const std::size_t n = std::min(inputLen_ ? inputLen_ : bytes_.size(), bytes_.size() - read_);
        std::string taken = bytes_.substr(read_, n);
        read_ += n;
        return taken;
    }
    SerialStatus SetOutput(std::string_view) override { return {}; }

private:
    const std::string& bytes_;
    std::size_t read_ = 0;
    std::size_t inputLen_ = 0;
};

// Flood telegrams, commands 16 to 31, through a line with the given faults.
std::string Stream(std::uint8_t to, node::LineFaults faults)
{
    node::LineWriter line(faults);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < Telegrams; ++i)
        line.Append(node::FloodTelegram(i, to, Node, static_cast<std::uint8_t>(16 + i % 16)), bytes);
    return {bytes.begin(), bytes.end()};
}

// Passes until every byte is taken and framed; the sum of the shown
// records' last data byte keeps the work from being optimised away.
std::uint64_t ReceiveAll(const std::string& bytes)
{
    const EventPump pump = [] {};
    Declarations state;
    SetStartValues(state);
    state.OwnAddress = Console;
    MemoryPort port(bytes);
    std::uint64_t shown = 0;
    while (port.InBufferCount() > 0 || state.RxAvail >= wire::TelegramLength) {
        ReceiveBytes(state, port, pump);
        DecodeTelegrams(state);
        for (Telegram& t : state.Telegrams) {
            shown += t.Treated ? 0 : t.Db4;
            t.Treated = true;
        }
    }
    return shown;
}

void Receive(benchmark::State& run, const std::string& bytes)
{
    for (auto _ : run)
        benchmark::DoNotOptimize(ReceiveAll(bytes));
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * bytes.size()));
    // Items are telegrams.
    run.SetItemsProcessed(static_cast<std::int64_t>(run.iterations() * Telegrams));
}

void CleanStream(benchmark::State& run)
{
    static const std::string Bytes = Stream(Console, {});
    Receive(run, Bytes);
}

void NoisyStream(benchmark::State& run)
{
    static const std::string Bytes = Stream(Console, {.Noise = true, .Stray = true, .Seed = 1});
    Receive(run, Bytes);
}

void OtherStations(benchmark::State& run)
{
    static const std::string Bytes = Stream(9, {});
    Receive(run, Bytes);
}

BENCHMARK(CleanStream)->Unit(benchmark::kMillisecond);
BENCHMARK(NoisyStream)->Unit(benchmark::kMillisecond);
BENCHMARK(OtherStations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
