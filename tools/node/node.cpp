#include "node.h"

#include <algorithm>

namespace ostrel::node {

namespace {

Values DataOf(const wire::Bytes& t) { return {t[4], t[5], t[6], t[7]}; }

bool InRange(std::uint8_t command, std::uint8_t first, int count)
{
    return command >= first && command < first + count;
}

}  // namespace

Values ScanValues(int row, std::uint32_t round)
{
    Values v{};
    for (int j = 0; j < 4; ++j)
        v[j] = static_cast<std::uint8_t>(row + round * static_cast<std::uint32_t>(j + 1));
    return v;
}

std::vector<wire::Bytes> Node::Handle(const wire::Bytes& telegram)
{
    const std::uint8_t from = telegram[2];
    const std::uint8_t command = telegram[3];

    if (InRange(command, wire::CmdRowRequest, wire::WritableRows))
        return {Answer(from, command, state_.Rows[command - wire::CmdRowRequest])};

    if (InRange(command, wire::CmdRowWrite, wire::WritableRows)) {
        const int row = command - wire::CmdRowWrite;
        state_.Rows[row] = DataOf(telegram);
        return {Answer(from, static_cast<std::uint8_t>(wire::CmdRowRequest + row), state_.Rows[row])};
    }

    if (SetState(command, from))
        return {Answer(from, command, StateBytes())};

    return {Answer(from, command, DataOf(telegram))};
}

bool Node::SetState(std::uint8_t command, std::uint8_t from)
{
    switch (command) {
    case wire::CmdAuto: state_.Automatic = true; return true;
    case wire::CmdManual: state_.Automatic = false; return true;
    case wire::CmdStart: state_.Running = true; return true;
    case wire::CmdStop: state_.Running = false; return true;
    case wire::CmdLeft: state_.Direction = Motion::Left; return true;
    case wire::CmdRight: state_.Direction = Motion::Right; return true;
    case wire::CmdScanOn:
        state_.Scanning = true;
        state_.ScanTo = from;
        return true;
    case wire::CmdScanOff: state_.Scanning = false; return true;
    default: return false;
    }
}

Values Node::StateBytes() const
{
    return {static_cast<std::uint8_t>(state_.Automatic), static_cast<std::uint8_t>(state_.Running),
            static_cast<std::uint8_t>(state_.Direction), static_cast<std::uint8_t>(state_.Scanning)};
}

wire::Bytes Node::NextScan()
{
    const int row = FirstScanRow + scanIndex_;
    state_.Rows[row] = ScanValues(row, scanRound_);
    const auto t = Answer(state_.ScanTo, static_cast<std::uint8_t>(wire::CmdScanRow + scanIndex_), state_.Rows[row]);
    if (++scanIndex_ == wire::GridRows - FirstScanRow) {
        scanIndex_ = 0;
        ++scanRound_;
    }
    return t;
}

wire::Bytes Node::Answer(std::uint8_t to, std::uint8_t command, Values data) const
{
    return wire::MakeTelegram(to, address_, command, data);
}

Station::Station(std::span<const std::uint8_t> addresses)
{
    for (auto a : addresses)
        nodes_.emplace_back(a);
}

Node* Station::Find(std::uint8_t address)
{
    const auto it = std::ranges::find(nodes_, address, &Node::Address);
    return it == nodes_.end() ? nullptr : &*it;
}

}  // namespace ostrel::node
