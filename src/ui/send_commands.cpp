// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "send_commands.h"

#include "bus.h"
#include "conversions.h"
#include "number_format.h"

namespace ostrel {

namespace {

const QString Destination = QStringLiteral("Destination");
const QString DataByteValue = QStringLiteral("Data Byte Value");

QString NotAByte(const QString& name, const QString& text)
{
    return QStringLiteral("%1 \"%2\" is not a number from 0 to 255").arg(name, text);
}

// A field that cannot refuse. The lambda holds its own copy of the value, so it stays usable after
// this call returns.
SendCommands::Field Fixed(std::uint8_t value)
{
    return [value] { return std::optional<std::uint8_t>(value); };
}

const std::array<SendCommands::Field, 4> ZeroData{Fixed(0), Fixed(0), Fixed(0), Fixed(0)};

}  // namespace

// All four references are kept, so what they name must outlive this object and each Field it
// makes.
SendCommands::SendCommands(Declarations& state, SerialComponent& serial, MessageBoxes& boxes,
                           const FormControls& controls)
    : state_(state), serial_(serial), boxes_(boxes), controls_(controls)
{
}

// The box is read when the returned field is called, not when it is made, so Send alone decides
// the order in which boxes are read and warnings appear. The name is copied into the field, but
// this and box are held as pointers.
SendCommands::Field SendCommands::ByteField(QLineEdit* box, const QString& name, ByteConversion convert)
{
    return [this, box, name, convert]() -> std::optional<std::uint8_t> {
        const std::optional<std::uint8_t> value = convert(box->text());
        if (!value)
            Refuse(NotAByte(name, box->text()));
        return value;
    };
}

SendCommands::Field SendCommands::StrictField(QLineEdit* box, const QString& name)
{
    // A lambda without captures turns into the plain function pointer that ByteConversion is, and
    // leaves StrictByte's locale at its default.
    return ByteField(box, name, [](const QString& text) { return StrictByte(text); });
}

SendCommands::Field SendCommands::LenientField(QLineEdit* box, const QString& name)
{
    return ByteField(box, name, [](const QString& text) { return LenientByte(text.toStdString()); });
}

// Fields are read in the order destination, command, data bytes, and the first refusal returns, so
// the operator gets one warning at most. Each value is stored as soon as it converts: when the
// third data byte is refused, TxTelegram already holds the new Dest, Cmd, Db1 and Db2.
void SendCommands::Send(const Field& cmd, const std::array<Field, 4>& data)
{
    TelegramBytes& tx = state_.TxTelegram;
    const std::optional<std::uint8_t> dest = StrictField(controls_.TxtDAD, Destination)();
    if (!dest)
        return;
    tx.Dest = *dest;
    const std::optional<std::uint8_t> command = cmd();
    if (!command)
        return;
    tx.Cmd = *command;
    // Pairs data[0] with Db1 up to data[3] with Db4.
    std::uint8_t* const bytes[] = {&tx.Db1, &tx.Db2, &tx.Db3, &tx.Db4};
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::uint8_t> value = data[i]();
        if (!value)
            return;
        *bytes[i] = *value;
    }
    const SendResult result = SendTelegram(state_, serial_);
    if (!result.Sent())
        ReportRefusal(result);
}

void SendCommands::SendFixed(std::uint8_t cmd) { Send(Fixed(cmd), ZeroData); }

void SendCommands::SendRow(int row)
{
    // The first arg fills %1 with two digits and leaves %2 for the later ones: row 3 gives "T30
    // data byte %2", then "T30 data byte 1".
    const QString name = QStringLiteral("T%1 data byte %2").arg(row * 10, 2, 10, QLatin1Char('0'));
    // T is indexed by data byte first, then by row, so row must be a valid second index. Row 3
    // sends command 147.
    Send(Fixed(static_cast<std::uint8_t>(wire::CmdRowWrite + row)),
         {StrictField(controls_.T[0][row], name.arg(1)), StrictField(controls_.T[1][row], name.arg(2)),
          StrictField(controls_.T[2][row], name.arg(3)), StrictField(controls_.T[3][row], name.arg(4))});
}

// Only for cases where nothing went out, as the prefix says so.
void SendCommands::Refuse(const QString& why) { boxes_.Warning(QStringLiteral("Not sent: ") + why); }

void SendCommands::ReportRefusal(const SendResult& result)
{
    if (result.Result == SendResult::Outcome::SourceRefused) {
        // After a failed conversion OwnAddress still holds an earlier number, so the message
        // quotes the box's text instead. Otherwise the number itself is at fault, such as 300.
        if (state_.OwnAddressFailed)
            Refuse(QStringLiteral("Source \"%1\" is not a whole number").arg(controls_.TxtSAD->text()));
        else
            Refuse(QStringLiteral("Source %1 is not an address from 0 to 255").arg(state_.OwnAddress));
        return;
    }
    const QString port = QStringLiteral("COM-Port %1").arg(serial_.CommPort());
    const QString why = port + QStringLiteral(": ") + QString::fromStdString(result.Port.Description);
    if (result.Port.Number == PortNotOpen)
        Refuse(port + QStringLiteral(" is not open"));
    else if (result.Port.Number == PartlySent)
        boxes_.Warning(QStringLiteral("May have been sent in part: ") + why);
    else
        Refuse(why);
}

void SendCommands::SendCommandBoxes()
{
    const QString name = QStringLiteral("Data byte %1");
    const auto& c = controls_.C;
    Send(LenientField(controls_.Command, QStringLiteral("Command")),
         {StrictField(c[0], name.arg(1)), StrictField(c[1], name.arg(2)), StrictField(c[2], name.arg(3)),
          StrictField(c[3], name.arg(4))});
}

void SendCommands::SendDataValue() { Send(LenientField(controls_.TxtData, DataByteValue), ZeroData); }

void SendCommands::SendNextDataValue()
{
    QLineEdit& box = *controls_.TxtData;
    // The operator types in the locale's format, where "1.000" may be one
    // thousand; only the very text "+1" wrote last is in the program's own.
    const QString text = box.text();
    // In a German locale "1,5" is stepped to "2.5". The next press finds that same text, reads it
    // with the C locale and writes "3.5"; the German reading would take the point for a misplaced
    // group separator.
    const std::optional<double> value = text == lastStepped_ ? StrictNumber(text, QLocale::c()) : GroupedNumber(text);
    if (!value) {
        Refuse(QStringLiteral("%1 \"%2\" is not a number").arg(DataByteValue, text));
        return;
    }
    // ASCII digits, "-" and "." in every locale: the lenient re-read of the
    // send knows no other, and would send 0 for "۸" or a refused "−4".
    lastStepped_ = DecimalText(*value + 1, QLocale::c());
    // The box must be written before the send, because SendDataValue reads its value from there.
    // The stepped value stays in the box even when the send is refused.
    box.setText(lastStepped_);
    SendDataValue();
}

void SendCommands::TakeSourceAddress()
{
    const QString text = controls_.TxtSAD->text();
    const std::optional<std::int32_t> address = WholeNumber(text.toStdString());
    // Set on both outcomes, so a good number also clears an earlier failure. The range 0 to 255 is
    // not checked here: 300 is stored, and ReportRefusal has the message for it.
    state_.OwnAddressFailed = !address;
    if (address) {
        state_.OwnAddress = *address;
        return;
    }
    boxes_.Warning(QStringLiteral("Source \"%1\" is not a whole number from -2147483648 to 2147483647; "
                                  "nothing is sent until it is")
                       .arg(controls_.TxtSAD->text()));
}

}  // namespace ostrel
