#pragma once

#include <QObject>
#include <QSerialPort>

#include "serial_component.h"
#include "settings_text.h"

namespace ostrel {

// The serial component over QSerialPort. Received bytes reach it only while
// the Qt event loop runs, which the program does between its polls.
// Properties written while the port is closed are kept and applied when it
// opens; written while it is open they take effect at once. A
// pseudo-terminal as the device has neither modem lines nor a framed line:
// DTR, RTS, data bits and parity that it cannot take are no failure there.
class QtSerialComponent final : public QObject, public SerialComponent {
    Q_OBJECT

public:
    explicit QtSerialComponent(QObject* parent = nullptr);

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

    int InBufferCount() override;
    std::string Input() override;
    SerialStatus SetOutput(std::string_view bytes) override;

private:
    SerialStatus OpenDevice();
    SerialStatus ApplyLineSettings(const LineSettings& settings);
    SerialStatus ApplyFlowControl();
    SerialStatus ApplyModemLines();
    bool HasNoModemLines();
    SerialStatus PlatformFailure(int number);
    void OnError(QSerialPort::SerialPortError error);

    QSerialPort port_{this};
    std::int16_t commPort_ = 1;
    LineSettings settings_;
    int inputLen_ = 0;
    bool dtr_ = false;
    bool rts_ = false;
    bool pseudoTerminal_ = false;
};

}  // namespace ostrel
