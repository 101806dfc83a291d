// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bus.h"
#include "form1.h"

// The window's event procedures; the send buttons hand over to SendCommands.
namespace ostrel {

// Each handler turns one click or edit into a single call on send_ and keeps no state of its own.
// The RE buttons add their row to wire::CmdRowRequest, so RE20 sends the base plus 2, while the TR
// buttons hand SendRow a bare row from 0 to 3.
void Form1::Auto_Click() { send_.SendFixed(wire::CmdAuto); }
void Form1::Manual_Click() { send_.SendFixed(wire::CmdManual); }
void Form1::Start_Click() { send_.SendFixed(wire::CmdStart); }
void Form1::Stop_Click() { send_.SendFixed(wire::CmdStop); }
void Form1::Left_Click() { send_.SendFixed(wire::CmdLeft); }
void Form1::Right_Click() { send_.SendFixed(wire::CmdRight); }
void Form1::Scan_on_Click() { send_.SendFixed(wire::CmdScanOn); }
void Form1::Scan_off_Click() { send_.SendFixed(wire::CmdScanOff); }
void Form1::RE00_Click() { send_.SendFixed(wire::CmdRowRequest + 0); }
void Form1::RE10_Click() { send_.SendFixed(wire::CmdRowRequest + 1); }
void Form1::RE20_Click() { send_.SendFixed(wire::CmdRowRequest + 2); }
void Form1::RE30_Click() { send_.SendFixed(wire::CmdRowRequest + 3); }
void Form1::TR00_Click() { send_.SendRow(0); }
void Form1::TR10_Click() { send_.SendRow(1); }
void Form1::TR20_Click() { send_.SendRow(2); }
void Form1::TR30_Click() { send_.SendRow(3); }
void Form1::CMDsend_Click() { send_.SendCommandBoxes(); }
void Form1::DataSend_Click() { send_.SendDataValue(); }
void Form1::More_Click() { send_.SendNextDataValue(); }
// Runs on every change of the text, not once when editing ends. The design text "1" does not
// trigger it, because BuildControls fills the box before ConnectHandlers connects the signal.
void Form1::TxtSAD_Change() { send_.TakeSourceAddress(); }

}  // namespace ostrel
