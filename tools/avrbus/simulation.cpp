// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "simulation.h"

#include <algorithm>

namespace ostrel::avrbus {

// Moves the AVRs and their shared line forward together on one cycle count. Create starts the
// nodes and ties what they send to the line. Step runs the nodes first, then the line, and Hear
// passes each byte that arrives to a node or to the console.
Simulation::Simulation(std::uint32_t clock, std::size_t nodes, Cycle cyclesPerByte)
    : clock_(clock), line_(nodes + 1, cyclesPerByte)
{
}

Result<std::unique_ptr<Simulation>> Simulation::Create(Firmware& firmware, std::span<const std::uint8_t> addresses,
                                                       std::uint32_t baud)
{
    const std::uint32_t clock = firmware.Clock();
    // Ten bit times a byte: start bit, eight data bits, stop bit.
    const Cycle perByte = std::max<Cycle>(1, Cycle{clock} * 10 / std::max(1u, baud));
    std::unique_ptr<Simulation> s(new Simulation(clock, addresses.size(), perByte));
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto started = AvrNode::Start(firmware, addresses[i], perByte);
        if (!started)
            return Failure{started.Error()};
        auto node = std::move(started.Value());
        // The raw pointer holds because the Simulation stays at one heap address while its
        // unique_ptr is moved, and it owns the nodes.
        node->OnSend = [sim = s.get(), station = i + 1](std::uint8_t byte, Cycle at) {
            ++sim->fromNodes_;
            sim->line_.Send(station, byte, at);
        };
        s->nodes_.push_back(std::move(node));
    }
    return s;
}

Result<> Simulation::Step()
{
    Cycle next = now_ + line_.CyclesPerByte();
    // An arrival not after now_ is left out, or time would stand still.
    if (const auto arrival = line_.NextArrival(); arrival && *arrival > now_)
        next = std::min(next, *arrival);
    // All nodes must reach next before the line does, so that it knows every byte they sent until
    // then.
    for (auto& node : nodes_)
        if (!node->RunUntil(next))
            return Failure{"the AVR of node " + std::to_string(node->Address()) + " stopped"};
    now_ = next;
    line_.Advance(now_);
    line_.Deliver(now_, [this](std::size_t station, const Heard& heard) { Hear(station, heard); });
    return {};
}

void Simulation::Hear(std::size_t station, const Heard& heard)
{
    if (station != ConsoleStation)
        nodes_[station - 1]->Hear(heard);
    else if (ToConsole)
        ToConsole(heard);
}

}  // namespace ostrel::avrbus
