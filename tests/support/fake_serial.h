// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serial_component.h"

namespace ostrel::testing {

// A serial component that keeps what is written and hands out what a test
// queued. For ring, slot and handler logic only; port behaviour is tested
// against real pseudo-terminals.
class FakeSerial : public SerialComponent {
public:
    std::string Pending;                      // bytes "received", waiting to be read
    std::vector<std::string> Writes;          // the bytes of each SetOutput
    std::vector<std::string> PropertyWrites;  // the names of the properties set, in order
    std::int16_t Port = 0;
    int InputLen = 0;
    bool Open = true;
    SerialStatus FailOutput;  // returned by SetOutput when set
    SerialStatus FailOpen;    // returned by SetPortOpen(true) when set
    std::optional<PortLoss> Loss;

    // The device goes away: the port closes itself, as a real one does.
    // Entry: what the port number named when it was opened.
    void Lose(std::string reason, std::string entry = "/dev/ttyS0")
    {
        Open = false;
        Pending.clear();
        Loss = PortLoss{"COM" + std::to_string(Port), std::move(reason), std::move(entry)};
    }

    SerialStatus SetCommPort(std::int16_t p) override
    {
        PropertyWrites.push_back("CommPort");
        Port = p;
        return {};
    }
    std::int16_t CommPort() const override { return Port; }
    SerialStatus SetSettings(std::string_view) override
    {
        PropertyWrites.push_back("Settings");
        return {};
    }
    SerialStatus SetHandshaking(int) override
    {
        PropertyWrites.push_back("Handshaking");
        return {};
    }
    SerialStatus SetInputLen(int n) override
    {
        PropertyWrites.push_back("InputLen");
        InputLen = n;
        return {};
    }
    SerialStatus SetRThreshold(int) override
    {
        PropertyWrites.push_back("RThreshold");
        return {};
    }
    SerialStatus SetDTREnable(bool) override
    {
        PropertyWrites.push_back("DTREnable");
        return {};
    }
    SerialStatus SetRTSEnable(bool) override
    {
        PropertyWrites.push_back("RTSEnable");
        return {};
    }
    SerialStatus SetPortOpen(bool o) override
    {
        PropertyWrites.push_back("PortOpen");
        if (o && !FailOpen.Ok())
            return FailOpen;
        Open = o;
        return {};
    }
    bool PortOpen() const override { return Open; }
    std::optional<PortLoss> TakeLoss() override { return std::exchange(Loss, std::nullopt); }

    int InBufferCount() override { return Open ? static_cast<int>(Pending.size()) : 0; }
    std::string Input() override
    {
        if (!Open)
            return {};
        const std::size_t n = InputLen > 0 ? std::min<std::size_t>(InputLen, Pending.size()) : Pending.size();
        std::string taken = Pending.substr(0, n);
        Pending.erase(0, n);
        return taken;
    }
    SerialStatus SetOutput(std::string_view bytes) override
    {
        if (!FailOutput.Ok())
            return FailOutput;
        if (!Open)
            return {PortNotOpen, "Port is not open"};
        Writes.emplace_back(bytes);
        return {};
    }
};

}  // namespace ostrel::testing
