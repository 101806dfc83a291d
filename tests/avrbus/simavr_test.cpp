// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The firmware image itself, in simavr, on the simulated bus: the same table
// of cases as the host simulator and the firmware's logic on the host, then
// what only the whole chip shows (its timer, its EEPROM address, a shared
// line). Simulated time only: these run as fast as the host can.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <avr_ioport.h>
#include <sim_irq.h>

#include "avr_node.h"
#include "behaviour_cases.h"
#include "simulation.h"

namespace ostrel::avrbus {
namespace {

using ostrel::testing::From;
using ostrel::testing::Me;
using ostrel::testing::Script;
using ostrel::testing::To;
using Stream = std::vector<std::uint8_t>;

struct Build {
    const char* Elf;
    std::uint32_t Baud;
};

const Build Builds[] = {{OSTREL_FIRMWARE_9600, 9600}, {OSTREL_FIRMWARE_115200, 115200}};

// The console's end of a simulated bus.
class SimulatedBus {
public:
    SimulatedBus(const Build& build, std::vector<std::uint8_t> addresses)
    {
        auto firmware = Firmware::Read(build.Elf, OSTREL_FIRMWARE_MCU, OSTREL_FIRMWARE_CLOCK);
        if (!firmware) {
            error_ = firmware.Error();
            return;
        }
        firmware_ = std::move(firmware.Value());
        auto sim = Simulation::Create(*firmware_, addresses, build.Baud);
        if (!sim) {
            error_ = sim.Error();
            return;
        }
        sim_ = std::move(sim.Value());
        sim_->ToConsole = [this](const Heard& h) {
            heard_.push_back(h.Byte);
            garbled_ += h.Garbled ? 1 : 0;
        };
        // A USART takes no byte before the firmware has switched it on.
        Listen(0.01);
    }

    const std::string& Error() const { return error_; }
    bool Ready() const { return sim_ != nullptr; }
    Simulation& Sim() { return *sim_; }
    int Garbled() const { return garbled_; }

    // Sends the bytes and returns what came back once `count` bytes came or
    // `seconds` of simulated time went by.
    Stream Exchange(const Stream& bytes, std::size_t count, double seconds = 0.2)
    {
        for (const std::uint8_t b : bytes)
            sim_->FromConsole(b);
        heard_.clear();
        const double until = sim_->Seconds() + seconds;
        while (heard_.size() < count && sim_->Seconds() < until)
            if (auto stepped = sim_->Step(); !stepped) {
                ADD_FAILURE() << stepped.Error();
                break;
            }
        return heard_;
    }

    Stream Listen(double seconds) { return Exchange({}, static_cast<std::size_t>(-1), seconds); }

private:
    std::string error_;
    std::unique_ptr<Firmware> firmware_;
    std::unique_ptr<Simulation> sim_;
    Stream heard_;
    int garbled_ = 0;
};

Stream Bytes(const wire::Bytes& t) { return {t.begin(), t.end()}; }

class FirmwareInSimavr : public ::testing::TestWithParam<std::tuple<Build, Script>> { };

TEST_P(FirmwareInSimavr, AnswersEachTelegram)
{
    SimulatedBus bus(std::get<0>(GetParam()), {Me});
    ASSERT_TRUE(bus.Ready()) << bus.Error();
    int i = 0;
    for (const auto& step : std::get<1>(GetParam()).Steps)
        EXPECT_EQ(bus.Exchange(Bytes(step.In), 9), Bytes(step.Answer)) << "step " << i++;
    EXPECT_TRUE(bus.Listen(0.05).empty()) << "more than one answer";
}

INSTANTIATE_TEST_SUITE_P(Scripts, FirmwareInSimavr,
                         ::testing::Combine(::testing::ValuesIn(Builds),
                                            ::testing::ValuesIn(ostrel::testing::BehaviourScripts())),
                         [](const auto& info) {
                             return ostrel::testing::ScriptName(std::get<1>(info.param)) + "At"
                                 + std::to_string(std::get<0>(info.param).Baud);
                         });

class FirmwareChip : public ::testing::TestWithParam<Build> { };

// Garbage, a stray start byte and a telegram cut short in front of a good
// telegram: the node answers the good one and only that.
TEST_P(FirmwareChip, FindsTheTelegramBehindNoise)
{
    SimulatedBus bus(GetParam(), {Me});
    ASSERT_TRUE(bus.Ready()) << bus.Error();
    Stream noisy{0x00, 0xAA, 0x55, 0x13, 0x55, 0x7F, 0x55, 0x04, 0x01, 0x10};
    const auto good = Bytes(To(99, {1, 2, 3, 4}));
    noisy.insert(noisy.end(), good.begin(), good.end());
    EXPECT_EQ(bus.Exchange(noisy, 9), Bytes(From(99, {1, 2, 3, 4})));
    EXPECT_TRUE(bus.Listen(0.05).empty());
}

// The timer paces the scan: about ten telegrams a second of simulated time,
// rows 4 to 15 in turn, and none once Scan OFF is answered.
TEST_P(FirmwareChip, ScansAtItsRateUntilSwitchedOff)
{
    SimulatedBus bus(GetParam(), {Me});
    ASSERT_TRUE(bus.Ready()) << bus.Error();
    ASSERT_EQ(bus.Exchange(Bytes(To(255)), 9), Bytes(From(255, {0, 0, 0, 1})));
    const Stream scan = bus.Listen(1.2);
    ASSERT_GE(scan.size(), 11u * 9) << "too few scan telegrams in 1.2 s";
    ASSERT_LE(scan.size(), 13u * 9) << "too many scan telegrams in 1.2 s";
    for (std::size_t k = 0; k + 9 <= scan.size(); k += 9) {
        wire::Bytes t{};
        std::copy(scan.begin() + static_cast<std::ptrdiff_t>(k), scan.begin() + static_cast<std::ptrdiff_t>(k + 9),
                  t.begin());
        EXPECT_TRUE(wire::ChecksumHolds(t));
        EXPECT_EQ(t[3], 20 + (k / 9) % 12) << "telegram " << k / 9;
    }
    // Scan OFF may meet a scan telegram on the line and be garbled; then it
    // is sent again, as an operator would.
    const Stream off = Bytes(From(254, {0, 0, 0, 0}));
    bool answered = false;
    for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
        const Stream got = bus.Exchange(Bytes(To(254)), 36, 0.3);
        answered = std::search(got.begin(), got.end(), off.begin(), off.end()) != got.end();
    }
    ASSERT_TRUE(answered) << "no answer to Scan OFF";
    EXPECT_TRUE(bus.Listen(0.5).empty()) << "scanning after Scan OFF";
}

// One image, three nodes: each takes its address from its EEPROM and
// answers only that; asked one at a time they never collide.
TEST_P(FirmwareChip, EachNodeAnswersItsOwnAddressOnly)
{
    SimulatedBus bus(GetParam(), {4, 5, 6});
    ASSERT_TRUE(bus.Ready()) << bus.Error();
    for (std::uint8_t node = 3; node <= 7; ++node) {
        const auto answer = bus.Exchange(Bytes(wire::MakeTelegram(node, 1, 100, {node, 0, 0, 0})), 9);
        if (node < 4 || node > 6)
            EXPECT_TRUE(answer.empty()) << "an answer for node " << int(node);
        else
            EXPECT_EQ(answer, Bytes(wire::MakeTelegram(1, node, 100, {node, 0, 0, 0}))) << "node " << int(node);
    }
    EXPECT_TRUE(bus.Listen(0.05).empty());
    EXPECT_EQ(bus.Sim().Collisions(), 0u);
    EXPECT_EQ(bus.Garbled(), 0);
}

// Two nodes that share an address answer at the same moment: the line
// garbles their bytes and counts the collision.
TEST_P(FirmwareChip, TwoNodesAnsweringAtOnceCollide)
{
    SimulatedBus bus(GetParam(), {Me, Me});
    ASSERT_TRUE(bus.Ready()) << bus.Error();
    const auto answer = bus.Exchange(Bytes(To(16)), 9);
    EXPECT_GT(bus.Sim().Collisions(), 0u);
    EXPECT_GT(bus.Garbled(), 0);
    EXPECT_EQ(bus.Sim().FromNodes(), 18u);
    EXPECT_EQ(answer.size(), 9u) << "the overlapping bytes arrive as one each";
}

struct Edge {
    bool High;
    Cycle At;
};

void OnDirection(avr_irq_t*, std::uint32_t value, void* param)
{
    auto* edges = static_cast<std::pair<std::vector<Edge>, AvrNode*>*>(param);
    edges->first.push_back({value != 0, edges->second->Now()});
}

// Built for RS-485, the node holds the transceiver's direction pin PD2 high
// from its first byte until its last stop bit is out, and low otherwise.
TEST(FirmwareRs485, DrivesTheDirectionPinAroundItsAnswer)
{
    SimulatedBus bus({OSTREL_FIRMWARE_RS485, 9600}, {Me});
    ASSERT_TRUE(bus.Ready()) << bus.Error();
    AvrNode& node = bus.Sim().Node(0);
    std::pair<std::vector<Edge>, AvrNode*> edges{{}, &node};
    avr_irq_register_notify(avr_io_getirq(node.Chip(), AVR_IOCTL_IOPORT_GETIRQ('D'), IOPORT_IRQ_PIN2), OnDirection,
                            &edges);
    std::vector<Cycle> sent;
    node.OnSend = [&, forward = node.OnSend](std::uint8_t byte, Cycle at) {
        sent.push_back(at);
        forward(byte, at);
    };

    ASSERT_EQ(bus.Exchange(Bytes(To(16)), 9), Bytes(From(16, {})));
    bus.Listen(0.05);
    ASSERT_EQ(sent.size(), 9u);
    ASSERT_EQ(edges.first.size(), 2u) << "one rise and one fall";
    EXPECT_TRUE(edges.first[0].High);
    EXPECT_LE(edges.first[0].At, sent.front()) << "raised after the first byte went out";
    EXPECT_FALSE(edges.first[1].High);
    const Cycle lastStop = sent.back() + bus.Sim().Clock() * 10 / 9600;
    EXPECT_GE(edges.first[1].At, lastStop) << "let go before the last stop bit was out";
    EXPECT_LE(edges.first[1].At, lastStop + 500) << "held the bus long after the answer";
}

INSTANTIATE_TEST_SUITE_P(Builds, FirmwareChip, ::testing::ValuesIn(Builds),
                         [](const auto& info) { return "At" + std::to_string(info.param.Baud); });

}  // namespace
}  // namespace ostrel::avrbus
