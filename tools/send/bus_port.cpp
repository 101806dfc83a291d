// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_port.h"

#include <QDir>

#include "configuration.h"
#include "port_setup.h"
#include "send.h"

namespace ostrel::bus {

namespace {

// Takes a bus port from its configuration to sending: ChosenPort builds the state,
// OpenAsTheConsole opens the component with it, and Send passes telegrams through that same state.
// Failures of the calls underneath come back as text in a Result.
std::string Described(const SerialStatus& status)
{
    return status.Detail.empty() ? status.Description : status.Description + ": " + status.Detail;
}

Result<Declarations> AsTheConsoleOpensIt()
{
    const auto read = ReadPortDirective(QDir::currentPath());
    if (const auto* failure = std::get_if<ConfigurationFailure>(&read))
        return Failure{ConfigurationFailureText(*failure).toStdString()};
    const auto& directive = std::get<PortDirective>(read);
    Declarations state;
    state.ComPort = directive.ComPort;
    state.ComSettings = directive.ComSettings.value_or(std::string());
    return state;
}

}  // namespace

Result<Declarations> ChosenPort(const PortChoice& choice)
{
    Declarations state;
    // One missing half is enough to read the file. A choice of port 3 alone takes both values from
    // it, then has the port replaced by 3 below.
    if (!choice.Port || !choice.Settings) {
        auto read = AsTheConsoleOpensIt();
        if (!read)
            return read;
        // Replaces the whole state, so it has to come before SetStartValues, or the start values
        // would be lost.
        state = read.Value();
    }
    // As Main does after the configuration step: every record starts
    // treated, free for the first telegrams framed.
    SetStartValues(state);
    if (choice.Port)
        state.ComPort = *choice.Port;
    if (choice.Settings)
        state.ComSettings = *choice.Settings;
    return state;
}

Result<> OpenAsTheConsole(SerialComponent& serial, const Declarations& state)
{
    if (const auto failure = OpenPort(serial, state))
        return Failure{StartupFailureLine(*failure)};
    return {};
}

Result<> Send(Declarations& state, SerialComponent& serial, std::uint8_t to, std::uint8_t from, std::uint8_t cmd,
              const std::array<std::uint8_t, wire::DataBytes>& data)
{
    TelegramBytes& tx = state.TxTelegram;
    tx.Dest = to;
    tx.Cmd = cmd;
    tx.Db1 = data[0];
    tx.Db2 = data[1];
    tx.Db3 = data[2];
    tx.Db4 = data[3];
    // The source reaches SendTelegram only through this field. It stays set afterwards, even when
    // sending fails, and BusLink::TakeArrived then collects for this station.
    state.OwnAddress = from;
    const SendResult sent = SendTelegram(state, serial);
    if (!sent.Sent())
        return Failure{"not sent: COM-Port " + std::to_string(state.ComPort) + ": " + Described(sent.Port)};
    return {};
}

std::string LossText(int port, const PortLoss& loss)
{
    return "COM-Port " + std::to_string(port) + " lost: " + loss.Device + ": " + loss.Reason;
}

}  // namespace ostrel::bus
