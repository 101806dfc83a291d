#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "serial/serial_component.h"

namespace ostrel::testing {

// A serial component that keeps what is written and hands out what a test
// queued. For ring, slot and handler logic only; port behaviour is tested
// against real pseudo-terminals.
class FakeSerial : public SerialComponent {
public:
    std::string pending;  // bytes "received", waiting to be read
    std::vector<std::string> writes;
    std::vector<std::string> calls;  // property writes, in order
    std::int16_t port = 0;
    int inputLen = 0;
    bool open = true;
    SerialStatus failOutput;  // returned by setOutput when set

    SerialStatus setCommPort(std::int16_t p) override
    {
        calls.push_back("CommPort");
        port = p;
        return {};
    }
    std::int16_t CommPort() const override { return port; }
    SerialStatus setSettings(std::string_view) override
    {
        calls.push_back("Settings");
        return {};
    }
    SerialStatus setHandshaking(int) override
    {
        calls.push_back("Handshaking");
        return {};
    }
    SerialStatus setInputLen(int n) override
    {
        calls.push_back("InputLen");
        inputLen = n;
        return {};
    }
    SerialStatus setRThreshold(int) override
    {
        calls.push_back("RThreshold");
        return {};
    }
    SerialStatus setDTREnable(bool) override
    {
        calls.push_back("DTREnable");
        return {};
    }
    SerialStatus setRTSEnable(bool) override
    {
        calls.push_back("RTSEnable");
        return {};
    }
    SerialStatus setPortOpen(bool o) override
    {
        calls.push_back("PortOpen");
        open = o;
        return {};
    }
    bool PortOpen() const override { return open; }

    int InBufferCount() override { return open ? static_cast<int>(pending.size()) : 0; }
    std::string Input() override
    {
        if (!open)
            return {};
        const std::size_t n = inputLen > 0 ? std::min<std::size_t>(inputLen, pending.size()) : pending.size();
        std::string taken = pending.substr(0, n);
        pending.erase(0, n);
        return taken;
    }
    SerialStatus setOutput(std::string_view bytes) override
    {
        if (!failOutput.ok())
            return failOutput;
        if (!open)
            return {PortNotOpen, "Port is not open"};
        writes.emplace_back(bytes);
        return {};
    }
};

}  // namespace ostrel::testing
