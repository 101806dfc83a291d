// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QObject>

#include "port_target.h"
#include "serial_component.h"
#include "settings_text.h"

namespace ostrel {

// The serial component on Windows, over the COM port's handle. A reader
// thread takes what has arrived without waiting in the driver (the read
// returns at once, with what is there) and looks again a few milliseconds
// later, and wakes the program's event loop when bytes arrive. No call
// waits in the driver, so a send never queues behind a read: on a handle
// without overlapped I/O, Windows runs one call at a time. Overlapped I/O,
// which QSerialPort waits on, never reports arriving bytes under Wine, the
// Windows this project tests on. Properties written while the port is
// closed are kept and applied when it opens. The port is opened for this
// program alone, Windows' own rule for COM ports. DTR and RTS are no
// failure on a port without them.
class WindowsSerialComponent final : public QObject, public SerialComponent {
public:
    explicit WindowsSerialComponent(QObject* parent = nullptr);
    WindowsSerialComponent(const WindowsSerialComponent&) = delete;
    WindowsSerialComponent& operator=(const WindowsSerialComponent&) = delete;
    ~WindowsSerialComponent() override;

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

private:
    SerialStatus OpenDevice();
    SerialStatus Configure();
    SerialStatus ApplyLineSettings(const LineSettings& settings);
    SerialStatus ApplyModemLines();
    SerialStatus SystemFailure(int number) const;
    void Close();
    void Read();
    bool TakeArrived(char* buffer, unsigned long size);
    void NoticeFailure();

    void* handle_;  // INVALID_HANDLE_VALUE while closed
    void* stop_;    // an event: set, the reader ends
    std::thread reader_;
    std::int16_t commPort_ = 1;
    LineSettings settings_;
    int inputLen_ = 0;
    bool dtr_ = false;
    bool rts_ = false;
    bool noModemLines_ = false;
    std::string route_;
    std::string entry_;
    std::optional<PortLoss> loss_;

    // Shared with the reader.
    std::mutex mutex_;
    std::condition_variable room_;
    std::string received_;
    std::optional<std::string> readFailure_;
    bool closing_ = false;
};

}  // namespace ostrel
