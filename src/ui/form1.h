#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "declarations.h"
#include "message_boxes.h"
#include "send.h"
#include "serial_component.h"

namespace ostrel {

// Ends the process with the given status. The window calls it when it is
// closed and when the port set-up fails beyond repair.
using ProgramEnd = std::function<void(int status)>;

// The console's one window: operator panel on the left, service panel to
// the right of the design width.
class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(Declarations& state, SerialComponent& serial, MessageBoxes& boxes, ProgramEnd end);

    void Form_Load();
    void Form_Unload();

    void AppendConfigurationLine(const QString& line);

    void Auto_Click();
    void Manual_Click();
    void Start_Click();
    void Stop_Click();
    void Left_Click();
    void Right_Click();
    void Scan_on_Click();
    void Scan_off_Click();
    void RE00_Click();
    void RE10_Click();
    void RE20_Click();
    void RE30_Click();
    void TR00_Click();
    void TR10_Click();
    void TR20_Click();
    void TR30_Click();
    void CMDsend_Click();
    void DataSend_Click();
    void More_Click();
    void TxtSAD_Change();
    void Debugme_Click();

    QLineEdit* TxtDAD;
    QLineEdit* TxtSAD;
    QLineEdit* Command;
    std::array<QLineEdit*, 4> C;  // C1 … C4
    QLineEdit* rCMD;
    std::array<QLineEdit*, 4> rDb;  // rDb1 … rDb4
    QLineEdit* Pointer;
    std::array<std::array<QLineEdit*, 16>, 4> T;  // T1 … T4, by row
    std::array<std::array<QLineEdit*, 16>, 4> R;  // R1 … R4, by row
    QPlainTextEdit* TxtReceive;
    std::array<QLineEdit*, 2> Untreat;
    QLineEdit* TxtData;
    QPlainTextEdit* Text1;
    QPlainTextEdit* TelegramView;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Reads one field of the telegram; nullopt after telling the operator why.
    using Field = std::function<std::optional<std::uint8_t>()>;

    void BuildControls();
    void ConnectHandlers();
    void PlaceOnScreen();

    Field Fixed(std::uint8_t value) const;
    using ByteConversion = std::optional<std::uint8_t> (*)(const QString& text);

    Field ByteField(QLineEdit* box, const QString& name, ByteConversion convert);
    Field StrictField(QLineEdit* box, const QString& name);
    Field LenientField(QLineEdit* box, const QString& name);
    void Send(const Field& cmd, const std::array<Field, 4>& data);
    void SendFixed(std::uint8_t cmd);
    void SendRow(int row);
    void Refuse(const QString& why);
    void ReportRefusal(const SendResult& result);

    Declarations& state_;
    SerialComponent& serial_;
    MessageBoxes& boxes_;
    ProgramEnd end_;
    QString text1_;
};

}  // namespace ostrel
