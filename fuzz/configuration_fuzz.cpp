// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The configuration reader on arbitrary file bytes: the lines it echoes, and
// the port number and settings it takes, against the rules read directly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "configuration.h"
#include "fuzz_check.h"

namespace {

using namespace ostrel;

// Writes the fuzzer's bytes to a configuration file, lets ReadConfiguration read it, and compares
// the result with a second, simpler reading of the same bytes. Lines splits the content and Rules
// derives from it the echoed lines, port and settings to expect. Each mismatch is reported through
// Require.
void Require(bool holds, const char* what) { fuzz::Require(holds, "configuration", what); }

// CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", an empty line and "b".
std::vector<std::string> Lines(const std::string& content)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
        lines.push_back(line);
        line.clear();
    }
    // A last line without a line end still counts, but a line end at the very end adds no empty
    // line.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

struct Expected {
    std::vector<std::string> Echoed;
    std::int32_t Port = 0;
    std::string Settings;
};

// Positions 6 to 25; position 4 is the port's one digit.
std::string SettingsOf(const std::string& line) { return line.size() > 5 ? line.substr(5, 20) : ""; }
// "COM3" gives 3 and "COM12" gives 1; a missing or non-digit character gives 0.
std::int32_t PortOf(const std::string& line)
{
    const char digit = line.size() > 3 ? line[3] : ' ';
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

Expected Rules(const std::string& content)
{
    Expected e;
    for (const std::string& line : Lines(content)) {
        if (line.starts_with('\''))
            continue;
        if (line.starts_with("COM"))
            e.Port = PortOf(line);
        // The last matching line wins. GATE replaces the settings but leaves the port from an
        // earlier COM line.
        if (line.starts_with("COM") || line.starts_with("GATE"))
            e.Settings = SettingsOf(line);
        e.Echoed.push_back(line);
    }
    return e;
}

// An echoed line is the file's line read as UTF-8, or byte for byte.
bool SameLine(const QString& echoed, const std::string& line)
{
    // A byte such as 0xFF is not valid UTF-8 and would not survive decoding and encoding again, so
    // the Latin-1 reading is accepted too.
    const QByteArray bytes = QByteArray::fromStdString(line);
    return echoed.toUtf8() == bytes || echoed == QString::fromLatin1(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const std::string content(reinterpret_cast<const char*>(data), size);
    {
        // The inner block closes the file, which flushes it before ReadConfiguration opens it.
        // Truncate removes what the previous input left in the shared folder.
        QFile file(folder.filePath(ConfigurationFileName));
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
        file.write(content.data(), static_cast<qint64>(content.size()));
    }
    Declarations state;
    QStringList echoed;
    const auto failure = ReadConfiguration(
        state, [&](const QString& line) { echoed << line; }, folder.path());
    Require(!failure, "a regular file within the limit was refused");

    const Expected e = Rules(content);
    // The counts have to match before the loop below uses one index for both lists.
    Require(static_cast<std::size_t>(echoed.size()) == e.Echoed.size(), "echoed another number of lines");
    for (std::size_t i = 0; i < e.Echoed.size(); ++i)
        Require(SameLine(echoed[static_cast<qsizetype>(i)], e.Echoed[i]), "echoed another line");
    Require(state.ComPort == e.Port, "port number");
    Require(state.ComSettings == e.Settings, "settings");
    return 0;
}
