// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>

#include "port_target.h"
#include "serial_component.h"
#include "settings_text.h"

namespace ostrel {

// The serial component over QSerialPort. Received bytes reach it only while
// the Qt event loop runs, which the program does between its polls.
// Properties written while the port is closed are kept and applied when it
// opens; written while it is open they take effect at once. The device is
// locked against other terminal programs for as long as it is open. DTR
// and RTS are no failure on a device without modem lines; data bits and
// parity are none on a pseudo-terminal only, which has no framed line.
class QtSerialComponent final : public QObject, public SerialComponent {
    Q_OBJECT

public:
    // Tells a pseudo-terminal from a device with a line.
    using DeviceTest = std::function<bool(const std::string& device)>;

    explicit QtSerialComponent(QObject* parent = nullptr, DeviceTest isPseudoTerminal = IsPseudoTerminal);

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

    int InBufferCount() override;
    std::string Input() override;
    SerialStatus SetOutput(std::string_view bytes) override;
    void HoldReception(bool held) override;

    // Drops every received byte not read yet, the system's buffer's too:
    // what waited there for whoever opened the device before.
    void DiscardInput();

private:
    SerialStatus OpenDevice();
    SerialStatus ApplyStoredSettings();
    SerialStatus ApplyLineSettings(const LineSettings& settings);
    SerialStatus ApplyFlowControl();
    SerialStatus ApplyModemLines();
    bool HasNoModemLines();
    SerialStatus PlatformFailure(int number);
    std::string LossReason();
    void OnError(QSerialPort::SerialPortError error);
    void ReleaseReception();

    QSerialPort port_{this};
    DeviceTest isPseudoTerminal_;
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
    // The port's read notifiers that HoldReception turned off.
    std::vector<QPointer<QSocketNotifier>> held_;
};

}  // namespace ostrel
