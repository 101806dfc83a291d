#include <QString>

#include "bus.h"
#include "conversions.h"
#include "form1.h"

// The send buttons: each fills TxTelegram field by field and sends it. The
// first field that does not convert stops the handler; nothing is sent then.
namespace ostrel {

namespace {

const QString Destination = QStringLiteral("Destination");
const QString DataByteValue = QStringLiteral("Data Byte Value");

QString NotAByte(const QString& name, const QString& text)
{
    return QStringLiteral("%1 \"%2\" is not a number from 0 to 255").arg(name, text);
}

}  // namespace

Form1::Field Form1::Fixed(std::uint8_t value) const
{
    return [value] { return std::optional<std::uint8_t>(value); };
}

Form1::Field Form1::ByteField(QLineEdit* box, const QString& name, ByteConversion convert)
{
    return [this, box, name, convert]() -> std::optional<std::uint8_t> {
        const std::optional<std::uint8_t> value = convert(box->text());
        if (!value)
            Refuse(NotAByte(name, box->text()));
        return value;
    };
}

Form1::Field Form1::StrictField(QLineEdit* box, const QString& name)
{
    return ByteField(box, name, [](const QString& text) { return StrictByte(text); });
}

Form1::Field Form1::LenientField(QLineEdit* box, const QString& name)
{
    return ByteField(box, name, [](const QString& text) { return LenientByte(text.toStdString()); });
}

void Form1::Send(const Field& cmd, const std::array<Field, 4>& data)
{
    TxTelegramFields& tx = state_.TxTelegram;
    const std::optional<std::uint8_t> dest = StrictField(TxtDAD, Destination)();
    if (!dest)
        return;
    tx.Dest = *dest;
    const std::optional<std::uint8_t> command = cmd();
    if (!command)
        return;
    tx.Cmd = *command;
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

void Form1::SendFixed(std::uint8_t cmd) { Send(Fixed(cmd), {Fixed(0), Fixed(0), Fixed(0), Fixed(0)}); }

void Form1::SendRow(int row)
{
    const QString name = QStringLiteral("T%1 data byte %2").arg(row * 10, 2, 10, QLatin1Char('0'));
    Send(Fixed(static_cast<std::uint8_t>(wire::CmdRowWrite + row)),
         {StrictField(T[0][row], name.arg(1)), StrictField(T[1][row], name.arg(2)), StrictField(T[2][row], name.arg(3)),
          StrictField(T[3][row], name.arg(4))});
}

void Form1::Refuse(const QString& why) { boxes_.Warning(QStringLiteral("Not sent: ") + why); }

void Form1::ReportRefusal(const SendResult& result)
{
    if (result.Result == SendResult::Outcome::SourceRefused) {
        if (state_.OwnAddressFailed)
            Refuse(QStringLiteral("Source \"%1\" is not a whole number").arg(TxtSAD->text()));
        else
            Refuse(QStringLiteral("Source %1 is not an address from 0 to 255").arg(state_.OwnAddress));
        return;
    }
    const QString port = QStringLiteral("COM-Port %1").arg(serial_.CommPort());
    if (result.Port.Number == PortNotOpen)
        Refuse(port + QStringLiteral(" is not open"));
    else
        Refuse(port + QStringLiteral(": ") + QString::fromStdString(result.Port.Description));
}

void Form1::Auto_Click() { SendFixed(wire::CmdAuto); }
void Form1::Manual_Click() { SendFixed(wire::CmdManual); }
void Form1::Start_Click() { SendFixed(wire::CmdStart); }
void Form1::Stop_Click() { SendFixed(wire::CmdStop); }
void Form1::Left_Click() { SendFixed(wire::CmdLeft); }
void Form1::Right_Click() { SendFixed(wire::CmdRight); }
void Form1::Scan_on_Click() { SendFixed(wire::CmdScanOn); }
void Form1::Scan_off_Click() { SendFixed(wire::CmdScanOff); }
void Form1::RE00_Click() { SendFixed(wire::CmdRowRequest + 0); }
void Form1::RE10_Click() { SendFixed(wire::CmdRowRequest + 1); }
void Form1::RE20_Click() { SendFixed(wire::CmdRowRequest + 2); }
void Form1::RE30_Click() { SendFixed(wire::CmdRowRequest + 3); }
void Form1::TR00_Click() { SendRow(0); }
void Form1::TR10_Click() { SendRow(1); }
void Form1::TR20_Click() { SendRow(2); }
void Form1::TR30_Click() { SendRow(3); }

void Form1::CMDsend_Click()
{
    const QString name = QStringLiteral("Data byte %1");
    Send(LenientField(Command, QStringLiteral("Command")),
         {StrictField(C[0], name.arg(1)), StrictField(C[1], name.arg(2)), StrictField(C[2], name.arg(3)),
          StrictField(C[3], name.arg(4))});
}

void Form1::DataSend_Click() { Send(LenientField(TxtData, DataByteValue), {Fixed(0), Fixed(0), Fixed(0), Fixed(0)}); }

void Form1::More_Click()
{
    const std::optional<double> value = StrictNumber(TxtData->text());
    if (!value) {
        Refuse(QStringLiteral("%1 \"%2\" is not a number").arg(DataByteValue, TxtData->text()));
        return;
    }
    TxtData->setText(DecimalText(*value + 1));
    DataSend_Click();
}

void Form1::TxtSAD_Change()
{
    const std::optional<std::int32_t> address = WholeNumber(TxtSAD->text().toStdString());
    state_.OwnAddressFailed = !address;
    if (address) {
        state_.OwnAddress = *address;
        return;
    }
    boxes_.Warning(QStringLiteral("Source \"%1\" is not a whole number from -2147483648 to 2147483647; "
                                  "nothing is sent until it is")
                       .arg(TxtSAD->text()));
}

}  // namespace ostrel
