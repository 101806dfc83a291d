// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <utility>

#include <QCloseEvent>
#include <QString>
#include <QWidget>

#include "declarations.h"
#include "form_controls.h"
#include "message_boxes.h"
#include "send_commands.h"
#include "serial_component.h"

namespace ostrel {

// Whether the platform lets a program place its own window: not under
// Wayland, where the compositor places every window.
bool PlacesItsWindow();

// The console's one window: operator panel on the left, service panel to
// the right of the design width.
class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(Declarations& state, SerialComponent& serial, MessageBoxes& boxes);

    const FormControls& Controls() const { return controls_; }

    // Places the window; the program opens the port then.
    void Form_Load();

    // Shows the lines of the configuration file that are not comments.
    void AppendConfigurationLines(const QString& lines);

signals:
    // The program has to end with this status: the window was closed (0).
    void ProgramEnding(int status);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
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
    void More_Click();  // the "+1" button
    void TxtSAD_Change();
    void Debugme_Click();  // the Service button: shows or hides the service panel

private:
    void BuildControls();
    void ConnectHandlers();
    void PlaceOnScreen();
    void KeepOnScreen();
    void Form_Unload();

    Declarations& state_;
    SerialComponent& serial_;
    MessageBoxes& boxes_;
    FormControls controls_;
    SendCommands send_;
};

}  // namespace ostrel
