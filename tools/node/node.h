// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bus.h"
#include "node_core.h"
#include "telegram.h"

namespace ostrel::node {

using Values = std::array<std::uint8_t, 4>;

// Rows 4 to 15 are the ones a scan fills.
inline constexpr int FirstScanRow = NodeFirstScanRow;

enum class Motion : std::uint8_t { None = NodeMotionNone, Left = NodeMotionLeft, Right = NodeMotionRight };

struct NodeState {
    std::array<Values, wire::GridRows> Rows{};
    bool Automatic = false;
    bool Running = false;
    Motion Direction = Motion::None;
    bool Scanning = false;
    std::uint8_t ScanTo = 0;  // who switched scanning on gets the scan telegrams
};

// The behaviour of one bus node, the firmware's own rules (node_core.h) in
// C++ dress for the host simulator.
class Node {
public:
    explicit Node(std::uint8_t address) { NodeCoreInit(&core_, address); }

    std::uint8_t Address() const { return core_.Address; }
    NodeState State() const;

    // The answer to a good telegram addressed to this node: every such
    // telegram gets exactly one.
    wire::Bytes Handle(const wire::Bytes& telegram);

    // The next scan telegram. Each call fills the next of rows 4..15; once
    // all twelve went out, a new round starts with new values.
    wire::Bytes NextScan();

private:
    NodeCore core_;
};

// The nodes one program acts as, each with its own state. (A station is
// a party on the bus, the console among them: one program's nodes are
// several stations.)
class NodeSet {
public:
    explicit NodeSet(std::span<const std::uint8_t> addresses);

    // Nullptr when the telegram is for none of them.
    Node* Find(std::uint8_t address);
    std::vector<Node>& Nodes() { return nodes_; }

private:
    std::vector<Node> nodes_;
};

// Data byte j of row r in scan round n: (r + n * (j + 1)) mod 256, so every
// value moves from one round to the next, each at its own pace.
Values ScanValues(int row, std::uint32_t round);

}  // namespace ostrel::node
