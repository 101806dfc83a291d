// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>

#include "serial_component.h"
#include "settings_text.h"

namespace ostrel {

// The serial component over termios, for the tools that reach a bus folder
// without an event loop: ostrel-send. The same rules as the console's
// component: the port number leads through the same entries, what no
// program opens is refused before the device is opened, the device is
// locked against other terminal programs before its line is set, DTR and
// RTS are no failure on a device without modem lines, and data bits and
// parity are none on a pseudo-terminal. Received bytes wait in the system
// until asked for; the tool waits for them on Fd(). A line this system
// has no speed code for (a baud rate outside termios' list) cannot be set.
class TermiosSerialComponent final : public SerialComponent {
public:
    TermiosSerialComponent() = default;
    TermiosSerialComponent(const TermiosSerialComponent&) = delete;
    TermiosSerialComponent& operator=(const TermiosSerialComponent&) = delete;
    ~TermiosSerialComponent() override;

    SerialStatus SetCommPort(std::int16_t port) override;
    std::int16_t CommPort() const override;
    SerialStatus SetSettings(std::string_view settings) override;
    SerialStatus SetHandshaking(int mode) override;
    SerialStatus SetInputLen(int length) override;
    SerialStatus SetRThreshold(int threshold) override;
    SerialStatus SetDTREnable(bool enable) override;
    SerialStatus SetRTSEnable(bool enable) override;
    SerialStatus SetPortOpen(bool open) override;
    bool PortOpen() const override;
    std::optional<PortLoss> TakeLoss() override;

    // A device that hung up or failed is lost here, once its last bytes are
    // taken.
    int InBufferCount() override;
    std::string Input() override;
    SerialStatus SetOutput(std::string_view bytes) override;

    // Drops every received byte not read yet: what waited in the system for
    // whoever opened the device before.
    void DiscardInput();

    // The open device's descriptor, to wait on for bytes and for its loss;
    // -1 while the port is closed.
    int Fd() const { return fd_; }

private:
    SerialStatus OpenDevice();
    SerialStatus ApplyLine(const LineSettings& settings);
    SerialStatus ApplyModemLines();
    void Close();
    void LoseIfHungUp();

    int fd_ = -1;
    std::int16_t commPort_ = 1;
    LineSettings settings_;
    int inputLen_ = 0;
    bool dtr_ = false;
    bool rts_ = false;
    bool pseudoTerminal_ = false;
    bool noModemLines_ = false;
    std::string route_;  // where the port number led at the last open
    std::string entry_;  // what the port number named at the last open
    std::optional<PortLoss> loss_;
};

}  // namespace ostrel
