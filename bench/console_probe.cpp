// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The console as the operator runs it, with two observers for the
// benchmark: every byte the port hands over is checked for flood sequence
// numbers in order, and at the end the sequence number shown in rDb1..rDb4
// is read. How long a telegram takes to the screen is measured from
// outside, on the X server (bench/screen_watch.py), not here: a timer that
// read the boxes would wake the loop a thousand times a second.
//
// Usage: ostrel-probe   (in the folder of an ostrel.INT, as the console)
// On SIGTERM or SIGINT it prints one line of figures and ends.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>

#include "bus.h"
#include "close_on_signal.h"
#include "display_check.h"
#include "main_module.h"
#include "port_setup.h"
#include "qt_serial_component.h"
#include "text_boxes.h"

namespace {

using namespace ostrel;

// Frames a clean flood stream and checks that every sequence number
// follows the one before it.
class SequenceCheck {
public:
    void Feed(const std::string& bytes)
    {
        for (const char c : bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (pending_.empty() && byte != wire::StartByte) {
                ++stray_;
                continue;
            }
            pending_.push_back(byte);
            if (pending_.size() == wire::TelegramLength)
                Telegram();
        }
    }

    std::uint64_t Received() const { return received_; }
    std::uint64_t Gaps() const { return gaps_; }
    std::uint64_t Stray() const { return stray_; }
    std::int64_t Last() const { return last_; }

private:
    void Telegram()
    {
        const auto sequence =
            static_cast<std::int64_t>((std::uint32_t{pending_[4]} << 24) | (std::uint32_t{pending_[5]} << 16)
                                      | (std::uint32_t{pending_[6]} << 8) | std::uint32_t{pending_[7]});
        pending_.clear();
        if (sequence != last_ + 1)
            ++gaps_;
        last_ = sequence;
        ++received_;
    }

    std::vector<std::uint8_t> pending_;
    std::uint64_t received_ = 0;
    std::uint64_t gaps_ = 0;
    std::uint64_t stray_ = 0;
    std::int64_t last_ = -1;
};

// Hands every call on to the real component and shows the checker what
// Input returned.
class TappedSerial final : public SerialComponent {
public:
    TappedSerial(SerialComponent& inner, SequenceCheck& check) : inner_(inner), check_(check) { }

    SerialStatus SetCommPort(std::int16_t port) override { return inner_.SetCommPort(port); }
    std::int16_t CommPort() const override { return inner_.CommPort(); }
    SerialStatus SetSettings(std::string_view settings) override { return inner_.SetSettings(settings); }
    SerialStatus SetHandshaking(int mode) override { return inner_.SetHandshaking(mode); }
    SerialStatus SetInputLen(int length) override { return inner_.SetInputLen(length); }
    SerialStatus SetRThreshold(int threshold) override { return inner_.SetRThreshold(threshold); }
    SerialStatus SetDTREnable(bool enable) override { return inner_.SetDTREnable(enable); }
    SerialStatus SetRTSEnable(bool enable) override { return inner_.SetRTSEnable(enable); }
    SerialStatus SetPortOpen(bool open) override { return inner_.SetPortOpen(open); }
    bool PortOpen() const override { return inner_.PortOpen(); }
    std::optional<PortLoss> TakeLoss() override { return inner_.TakeLoss(); }
    int InBufferCount() override { return inner_.InBufferCount(); }
    std::string Input() override
    {
        std::string bytes = inner_.Input();
        check_.Feed(bytes);
        return bytes;
    }
    SerialStatus SetOutput(std::string_view bytes) override { return inner_.SetOutput(bytes); }
    void HoldReception(bool held) override { inner_.HoldReception(held); }

private:
    SerialComponent& inner_;
    SequenceCheck& check_;
};

std::int64_t ShownSequence(const FormControls& form)
{
    std::int64_t sequence = 0;
    for (const auto* box : form.rDb) {
        bool ok = false;
        const int value = ShownText(*box).toInt(&ok);
        if (!ok)
            return -1;
        sequence = sequence * 256 + value;
    }
    return sequence;
}

void Report(const SequenceCheck& check, const FormControls& form)
{
    std::printf("probe: received %llu gaps %llu stray %llu last %lld shown %lld\n",
                static_cast<unsigned long long>(check.Received()), static_cast<unsigned long long>(check.Gaps()),
                static_cast<unsigned long long>(check.Stray()), static_cast<long long>(check.Last()),
                static_cast<long long>(ShownSequence(form)));
}

}  // namespace

int main(int argc, char** argv)
{
    HoldEndingSignals();
    // The display is chosen as the console chooses it.
    if (const auto noDisplay = MissingDisplayMessage(argc, argv)) {
        std::fprintf(stderr, "%s\n", noDisplay->Message.c_str());
        return 1;
    }
    QApplication application(argc, argv);

    Declarations state;
    QtSerialComponent port;
    SequenceCheck check;
    TappedSerial serial(port, check);
    QtMessageBoxes boxes;
    std::unique_ptr<Form1> form;
    const ProgramEnd end = [&](int status) {
        ClosePort(serial);
        if (form)
            Report(check, form->Controls());
        std::fflush(nullptr);
        std::_Exit(status);
    };

    EndOnSignals([&] { end(0); });
    form = StartUp(state, serial, boxes, end, QDir::currentPath());
    if (!form)
        return 1;
    PortWatch watch(state, serial, boxes);
    RunLoop(state, serial, *form, watch);
}
