// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::bridge {

// The topics of one bus, all under ostrel/BUS/. MQTT keeps the order of
// messages only within a topic, so every telegram of the line goes to one.
struct Topics {
    explicit Topics(const std::string& bus);

    std::string Telegrams;  // every telegram framed on the line, both ways, in order
    std::string Faults;     // telegrams with a wrong checksum, and noise
    std::string State;      // the gateway's state, retained; its last will
    std::string Command;    // telegrams for the gateway to put on the line
    std::string Outcomes;   // outcomes of commands that named no response topic

    // A node's last telegram and its grid row r (commands 16 + r), retained.
    std::string NodeLast(std::uint8_t node) const;
    std::string NodeRow(std::uint8_t node, int row) const;
    // Where an operator end hears the outcomes of its commands.
    std::string Reply(const std::string& clientId) const;

private:
    std::string base_;
};

}  // namespace ostrel::bridge
