// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <optional>

#include "printers.h"
#include "settings_text.h"

namespace ostrel {
namespace {

// An Expected of nullopt means that the parser must refuse the text.
struct SettingsCase {
    const char* Text;
    std::optional<LineSettings> Expected;
};

TEST(SettingsText, ParsesTheFourFieldsAndRefusesEverythingElse)
{
    // Letters count in either case, and blanks or tabs are dropped around a field but not inside
    // it, so "96 00" is refused. The rate takes digits only, with no sign or fraction, and must be
    // above zero; 99999999999 does not fit 32 bits. Stop bits of 1.5 are accepted, yet 1.0 is
    // refused although it equals 1. A trailing comma already counts as a fifth field.
    const SettingsCase cases[] = {
        {"9600,N,8,1", LineSettings{9600, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop}},
        {"19200,E,7,2", LineSettings{19200, QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop}},
        {"115200,o,8,1", LineSettings{115200, QSerialPort::OddParity, QSerialPort::Data8, QSerialPort::OneStop}},
        {"300,m,5,1.5", LineSettings{300, QSerialPort::MarkParity, QSerialPort::Data5, QSerialPort::OneAndHalfStop}},
        {"1200,S,6,1", LineSettings{1200, QSerialPort::SpaceParity, QSerialPort::Data6, QSerialPort::OneStop}},
        {"250000,n,8,2", LineSettings{250000, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::TwoStop}},
        {" 9600 , e ,\t7\t, 2 ", LineSettings{9600, QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop}},
        {"", std::nullopt},
        {"9600", std::nullopt},
        {"9600,N,8", std::nullopt},
        {"0,N,8,1", std::nullopt},
        {"-9600,N,8,1", std::nullopt},
        {"+9600,N,8,1", std::nullopt},
        {"9600.0,N,8,1", std::nullopt},
        {"99999999999,N,8,1", std::nullopt},
        {"9600,X,8,1", std::nullopt},
        {"9600,NN,8,1", std::nullopt},
        {"9600,N,9,1", std::nullopt},
        {"9600,N,4,1", std::nullopt},
        {"9600,N,8,3", std::nullopt},
        {"9600,N,8,1.0", std::nullopt},
        {"9600,N,8,1,1", std::nullopt},
        {"9600,N,8,1,", std::nullopt},
        {"9600,,8,1", std::nullopt},
        {"96 00,N,8,1", std::nullopt},
        {"9600;N;8;1", std::nullopt},
    };
    for (const auto& c : cases) {
        // The trace names the text in a failure message, and EXPECT_EQ lets the remaining cases
        // run after one fails.
        SCOPED_TRACE(std::string("settings \"") + c.Text + "\"");
        EXPECT_EQ(ParseSettingsText(c.Text), c.Expected);
    }
}

}  // namespace
}  // namespace ostrel
