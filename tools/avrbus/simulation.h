// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "avr_node.h"
#include "line.h"
#include "result.h"

namespace ostrel::avrbus {

// The AVRs and the console on one shared line, in simulated time: what any
// station sends reaches all the others. Nobody waits for a turn, as on a real
// two-wire bus, so two stations sending at once collide.
class Simulation {
public:
    // One AVR for each address; the reason when one fails.
    static Result<std::unique_ptr<Simulation>> Create(Firmware& firmware, std::span<const std::uint8_t> addresses,
                                                      std::uint32_t baud);

    std::uint32_t Clock() const { return clock_; }
    Cycle Now() const { return now_; }
    double Seconds() const { return static_cast<double>(now_) / clock_; }

    // A byte the console sends; it goes on the wire after those before it.
    void FromConsole(std::uint8_t byte) { line_.Send(ConsoleStation, byte, now_); }
    std::size_t ConsoleWaiting() const { return line_.Waiting(ConsoleStation); }

    // Every byte that reaches the console.
    std::function<void(const Heard&)> ToConsole;

    // Runs one stretch of simulated time, never longer than a byte on the
    // line, so that whatever a node starts to send in it reaches the others
    // in a later one. Fails once an AVR has stopped.
    Result<> Step();

    std::uint64_t Collisions() const { return line_.Collisions(); }
    AvrNode& Node(std::size_t i) { return *nodes_[i]; }
    std::uint64_t FromNodes() const { return fromNodes_; }

private:
    static constexpr std::size_t ConsoleStation = 0;  // node i is station i + 1

    Simulation(std::uint32_t clock, std::size_t nodes, Cycle cyclesPerByte);
    void Hear(std::size_t station, const Heard& heard);

    std::uint32_t clock_;
    Line line_;
    std::vector<std::unique_ptr<AvrNode>> nodes_;
    Cycle now_ = 0;
    std::uint64_t fromNodes_ = 0;
};

}  // namespace ostrel::avrbus
