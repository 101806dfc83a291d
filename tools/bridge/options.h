// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace ostrel::bridge {

// The name the bridge's lines and complaints begin with.
inline constexpr std::string_view Program = "ostrel-bridge";
// The bridge's own file in the bus folder, beside ostrel.INT.
inline constexpr std::string_view SettingsFileName = "ostrel-bridge.conf";

inline constexpr int DefaultPlainPort = 1883;
inline constexpr int DefaultTlsPort = 8883;

// Where the broker is: mqtt://HOST[:PORT], or mqtts://HOST[:PORT] for TLS.
struct BrokerAddress {
    std::string Host = "localhost";
    int Port = DefaultPlainPort;
    bool Tls = false;

    // As a URL again, the port always named.
    std::string Url() const;
};

Result<BrokerAddress> ParseBrokerUrl(std::string_view url);

enum class Role { None, Gateway, OperatorEnd };

struct Options {
    bool Gateway = false;
    std::optional<std::string> Pty;  // the operator end's link to its pseudo-terminal

    BrokerAddress Broker;
    std::optional<std::string> Bus;  // nothing: the current folder's name
    std::uint8_t Qos = 1;
    std::optional<std::string> CaFile;
    std::optional<std::string> CertFile;
    std::optional<std::string> KeyFile;
    std::optional<std::string> User;
    std::optional<std::string> PasswordFile;
    std::optional<std::string> ClientId;
    double AnswerTime = 0.5;      // the gateway's wait for an answer, unless a command says
    std::size_t Queue = 100'000;  // telegrams waiting for the broker at most
    std::optional<int> Port;      // the gateway's port instead of ostrel.INT's
    std::optional<std::string> Settings;

    std::optional<std::string> Config;  // --config FILE
    bool Help = false;
    bool Version = false;

    Role As() const { return Gateway ? Role::Gateway : Pty ? Role::OperatorEnd : Role::None; }
};

// The arguments after the program name, on top of what opts holds already;
// why they are refused if they are.
Result<Options> ParseArguments(std::span<const std::string_view> args, Options opts = {});

// A settings file's lines, "name = value" with the names of the options
// without their dashes ("broker = mqtts://broker.plant:8883"); '#' starts a
// comment line. Applied to opts in order; the first bad line refuses the
// file, told with its name and line number.
Result<> ApplySettings(Options& opts, std::string_view text, const std::string& fileName);

// The options as they hold for this run: those of the settings file (the
// one --config names, else ostrel-bridge.conf in the current folder if
// there is one), then the arguments on top; one role is then needed.
Result<Options> LoadOptions(std::span<const std::string_view> args);

// The bus's name for its topics: --bus, else the current folder's name.
Result<std::string> BusName(const Options& opts);

std::string HelpText();

}  // namespace ostrel::bridge
