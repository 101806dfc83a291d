// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "node.h"

#include <algorithm>

namespace ostrel::node {

// Puts the C core behind C++ types: each wrapper hands the core a raw pointer into a zeroed array
// of fixed size and returns that array by value. Handle and NextScan pass core_ by mutable
// pointer, while State only copies out of it, turning the core's integer flags into bools.
Values ScanValues(int row, std::uint32_t round)
{
    Values v{};
    NodeScanValues(static_cast<std::uint8_t>(row), round, v.data());
    return v;
}

NodeState Node::State() const
{
    NodeState s;
    for (std::size_t r = 0; r < s.Rows.size(); ++r)
        std::copy(std::begin(core_.Rows[r]), std::end(core_.Rows[r]), s.Rows[r].begin());
    s.Automatic = core_.Automatic != 0;
    s.Running = core_.Running != 0;
    s.Direction = static_cast<Motion>(core_.Direction);
    s.Scanning = core_.Scanning != 0;
    s.ScanTo = core_.ScanTo;
    return s;
}

wire::Bytes Node::Handle(const wire::Bytes& telegram)
{
    wire::Bytes answer{};
    NodeCoreHandle(&core_, telegram.data(), answer.data());
    return answer;
}

wire::Bytes Node::NextScan()
{
    wire::Bytes t{};
    NodeCoreNextScan(&core_, t.data());
    return t;
}

NodeSet::NodeSet(std::span<const std::uint8_t> addresses)
{
    for (auto a : addresses)
        nodes_.emplace_back(a);
}

Node* NodeSet::Find(std::uint8_t address)
{
    // The pointer leads into nodes_, so growing that vector through Nodes() can leave it dangling.
    const auto it = std::ranges::find(nodes_, address, &Node::Address);
    return it == nodes_.end() ? nullptr : &*it;
}

}  // namespace ostrel::node
