// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "declarations.h"
#include "form_controls.h"
#include "message_boxes.h"
#include "send.h"
#include "serial_component.h"

namespace ostrel {

// What the send buttons do: each fills TxTelegram field by field from the
// window's boxes and sends it. The first field that does not convert stops
// the send after telling the operator why; nothing is sent then.
class SendCommands {
public:
    // Reads one field of the telegram; nullopt after telling the operator why.
    using Field = std::function<std::optional<std::uint8_t>()>;

    SendCommands(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, const FormControls& controls);

    // A fixed command with four zero data bytes.
    void SendFixed(std::uint8_t cmd);
    // Row write 144 + row with the row's four T boxes.
    void SendRow(int row);
    // The Command box's command with the C boxes.
    void SendCommandBoxes();
    // The TxtData value as the command, data bytes zero.
    void SendDataValue();
    // "+1": TxtData grows by one, then goes out as SendDataValue does.
    void SendNextDataValue();
    // The Source box changed: OwnAddress follows it, or sends are refused.
    void TakeSourceAddress();

private:
    using ByteConversion = std::optional<std::uint8_t> (*)(const QString& text);

    Field ByteField(QLineEdit* box, const QString& name, ByteConversion convert);
    Field StrictField(QLineEdit* box, const QString& name);
    Field LenientField(QLineEdit* box, const QString& name);
    void Send(const Field& cmd, const std::array<Field, 4>& data);
    void Refuse(const QString& why);
    void ReportRefusal(const SendResult& result);

    Declarations& state_;
    SerialComponent& serial_;
    MessageBoxes& boxes_;
    const FormControls& controls_;
    // What "+1" wrote into TxtData last, in the program's own number format.
    QString lastStepped_;
};

}  // namespace ostrel
