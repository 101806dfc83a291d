// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "client_settings.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "cli.h"

namespace ostrel::bridge {

namespace {

// Builds the MQTT client settings of a role from its options. ClientSettingsFor copies the broker
// and TLS fields, derives a client id when none is given, and reads the password file if there is
// one. An unusable password file is its only failure.
constexpr std::size_t LongestPassword = 4096;

std::string HostName()
{
    // Zero-filled and passed one byte short, so a name cut off by gethostname still ends in a
    // null.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "localhost";
    return name.data();
}

Result<std::string> ReadPassword(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Failure{"cannot read the password file " + file};
    std::string password;
    std::getline(in, password);
    // getline drops only the line feed; a file with CRLF line ends would otherwise leave a
    // carriage return in the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty())
        return Failure{"the password file " + file + " holds no password on its first line"};
    if (password.size() > LongestPassword)
        return Failure{"the password in " + file + " is longer than " + std::to_string(LongestPassword) + " bytes"};
    return password;
}

std::string DefaultClientId(const Options& opts, const std::string& bus)
{
    std::string id = "ostrel-bridge-" + HostName() + "-" + bus;
    if (opts.Pty) {
        std::error_code error;
        // Normalized so that "./COM1" and "COM1" give the same id. Symbolic links are not
        // followed, so the id does not change with the link's target.
        id += "-" + std::filesystem::absolute(*opts.Pty, error).lexically_normal().string();
    }
    return id;
}

}  // namespace

void Tell(const std::string& line) { cli::Tell(Program, line); }

Result<ClientSettings> ClientSettingsFor(const Options& opts, const std::string& bus, std::uint32_t sessionExpiry)
{
    ClientSettings s;
    s.Broker = opts.Broker;
    // value_or evaluates its argument first, so the default id is worked out even when one was
    // given.
    s.ClientId = opts.ClientId.value_or(DefaultClientId(opts, bus));
    s.User = opts.User;
    s.CaFile = opts.CaFile;
    s.CertFile = opts.CertFile;
    s.KeyFile = opts.KeyFile;
    s.SessionExpiry = sessionExpiry;
    s.Queue = opts.Queue;
    if (opts.PasswordFile) {
        auto password = ReadPassword(*opts.PasswordFile);
        if (!password)
            return Failure{password.Error()};
        s.Password = password.Value();
        s.PasswordFile = opts.PasswordFile;
    }
    return s;
}

}  // namespace ostrel::bridge
