// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The console as the operator runs it, with two observers for the
// benchmark: every byte the port hands over is checked for flood sequence
// numbers in order, and the sequence number shown in rDb1..rDb4 is sampled
// for the delay between a telegram's write and its text on the screen.
//
// Usage: ostrel-probe RATE   (the node's --flood rate, telegrams a second)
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
#include <QTimer>

#include "bus.h"
#include "close_on_signal.h"
#include "display_check.h"
#include "main_module.h"
#include "port_setup.h"
#include "qt_serial_component.h"
#include "text_boxes.h"

namespace {

using namespace ostrel;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Frames a clean flood stream and checks that every sequence number
// follows the one before it. The node writes telegram n at start + n/rate;
// the earliest arrival relative to that schedule stands in for its start.
class SequenceCheck {
public:
    explicit SequenceCheck(double rate) : rate_(rate) { }

    void Feed(const std::string& bytes, double now)
    {
        for (const char c : bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (pending_.empty() && byte != wire::StartByte) {
                ++stray_;
                continue;
            }
            pending_.push_back(byte);
            if (pending_.size() == wire::TelegramLength)
                Telegram(now);
        }
    }

    double Start() const { return start_; }
    std::uint64_t Received() const { return received_; }
    std::uint64_t Gaps() const { return gaps_; }
    std::uint64_t Stray() const { return stray_; }
    std::int64_t Last() const { return last_; }

private:
    void Telegram(double now)
    {
        const auto sequence =
            static_cast<std::int64_t>((std::uint32_t{pending_[4]} << 24) | (std::uint32_t{pending_[5]} << 16)
                                      | (std::uint32_t{pending_[6]} << 8) | std::uint32_t{pending_[7]});
        pending_.clear();
        if (sequence != last_ + 1)
            ++gaps_;
        last_ = sequence;
        ++received_;
        start_ = std::min(start_, now - static_cast<double>(sequence) / rate_);
    }

    double rate_;
    std::vector<std::uint8_t> pending_;
    double start_ = 1e300;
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
        check_.Feed(bytes, Now());
        return bytes;
    }
    SerialStatus SetOutput(std::string_view bytes) override { return inner_.SetOutput(bytes); }
    void HoldReception(bool held) override { inner_.HoldReception(held); }

private:
    SerialComponent& inner_;
    SequenceCheck& check_;
};

// When the shown sequence number changed, and to what.
struct Shown {
    double At;
    std::int64_t Sequence;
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

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void Report(const SequenceCheck& check, const std::vector<Shown>& shown, double rate)
{
    std::vector<double> delays;
    delays.reserve(shown.size());
    for (const Shown& s : shown)
        delays.push_back((s.At - (check.Start() + static_cast<double>(s.Sequence) / rate)) * 1000);
    std::printf("probe: received %llu gaps %llu stray %llu last %lld shown %lld samples %zu "
                "latency-median-ms %.2f latency-p99-ms %.2f\n",
                static_cast<unsigned long long>(check.Received()), static_cast<unsigned long long>(check.Gaps()),
                static_cast<unsigned long long>(check.Stray()), static_cast<long long>(check.Last()),
                static_cast<long long>(shown.empty() ? -1 : shown.back().Sequence), shown.size(),
                Percentile(delays, 0.5), Percentile(delays, 0.99));
}

// Sampled once a millisecond: between passes the boxes are consistent.
void SampleShown(QTimer& timer, const FormControls& form, std::vector<Shown>& shown)
{
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&form, &shown] {
        const std::int64_t sequence = ShownSequence(form);
        if (sequence >= 0 && (shown.empty() || shown.back().Sequence != sequence))
            shown.push_back({Now(), sequence});
    });
    timer.start(1);
}

}  // namespace

int main(int argc, char** argv)
{
    HoldEndingSignals();
    // The display is chosen as the console chooses it.
    if (const std::string noDisplay = MissingDisplayMessage(argc, argv); !noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }
    ostrel::SendFramesOverTheConnection();
    QApplication application(argc, argv);
    const double rate = argc > 1 ? std::atof(argv[1]) : 0;
    if (rate <= 0) {
        std::fprintf(stderr, "usage: ostrel-probe RATE\n");
        return 2;
    }

    Declarations state;
    QtSerialComponent port;
    SequenceCheck check(rate);
    TappedSerial serial(port, check);
    QtMessageBoxes boxes;
    std::vector<Shown> shown;
    const ProgramEnd end = [&](int status) {
        ClosePort(serial);
        Report(check, shown, rate);
        std::fflush(nullptr);
        std::_Exit(status);
    };

    EndOnSignals([&] { end(0); });
    const std::unique_ptr<Form1> form = StartUp(state, serial, boxes, end, QDir::currentPath());
    if (!form)
        return 1;

    QTimer sample;
    SampleShown(sample, form->Controls(), shown);
    PortWatch watch(state, serial, boxes);
    RunLoop(state, serial, *form, watch);
}
