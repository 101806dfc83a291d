// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receive path under arbitrary bytes in arbitrary chunks, bytes that
// arrive while ReceiveBytes pumps events, the port lost at any point (also
// inside that pump) and its device back again, and the Source address
// changed. Losses and returns go through the port watch as in the console:
// it notices the loss, tries again on its timer and forgets the unread
// bytes when the port is back. After every loop pass (receive, decode,
// show, the watch, the event loop) the state is held against a model of the
// stream as the bus cuts it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "decode.h"
#include "fake_serial.h"
#include "fuzz_check.h"
#include "port_device.h"
#include "port_watch.h"
#include "receive.h"
#include "telegram.h"
#include "telegram_bytes.h"

namespace {

using namespace ostrel;

// Reads the fuzzer's input as a script of operations.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { }
    bool Done() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, size_ - at_);
        std::string taken(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return taken;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void Require(bool holds, const char* what) { fuzz::Require(holds, "receive", what); }

// Keeps every byte it hands out, in order.
struct TakingSerial : testing::FakeSerial {
    std::string Taken;

    std::string Input() override
    {
        std::string bytes = FakeSerial::Input();
        Taken += bytes;
        return bytes;
    }
};

std::string AfterStartByte(const Telegram& t)
{
    const wire::Bytes bytes = WireBytes(t);
    return std::string(bytes.begin() + 1, bytes.end());
}

// The stream as the bus cuts it: bytes taken from the port wait unread; a
// start byte and the eight after it make one telegram; other bytes are
// dropped one by one; at most one telegram per slot in one call.
struct Model {
    std::deque<std::uint8_t> Unread;
    std::deque<std::string> Expected;  // framed, not yet seen

    void Frame()
    {
        int frames = 0;
        while (Unread.size() >= wire::TelegramLength && frames < TelegramSlots) {
            const std::uint8_t candidate = Unread.front();
            Unread.pop_front();
            if (candidate != wire::StartByte)
                continue;
            Expected.emplace_back(Unread.begin(), Unread.begin() + (wire::TelegramLength - 1));
            Unread.erase(Unread.begin(), Unread.begin() + (wire::TelegramLength - 1));
            ++frames;
        }
    }
};

// Keeps no texts: a long script shows many boxes.
struct CountingBoxes : MessageBoxes {
    int Losses = 0;
    int Returns = 0;

    void Warning(const QString&, const QString&) override { }
    void Error(const QString&, const QString&) override { }
    void Notice(NoticeKind kind, const QString&, const QString&) override
    {
        ++(kind == NoticeKind::Warning ? Losses : Returns);
    }
};

class Harness {
public:
    Harness()
    {
        SetStartValues(state_);
        serial_.Port = 1;
    }

    void Run(Script& script)
    {
        while (!script.Done()) {
            const std::uint8_t op = script.Byte();
            switch (op % 6) {
            case 0: Arrive(script.Bytes(script.Byte())); break;
            case 1: Pass(script.Bytes(op / 6), false); break;
            case 2: state_.OwnAddress = script.Byte(); break;
            case 3: state_.OwnAddressFailed = !state_.OwnAddressFailed; break;
            case 4: LoseOrBringBack(); break;
            default: Pass(script.Bytes(op / 6), true); break;
            }
        }
        Pass({}, false);
    }

private:
    void Arrive(const std::string& bytes)
    {
        if (serial_.Open)
            serial_.Pending += bytes;
    }

    // The device goes, and stays away until it is brought back.
    void Lose()
    {
        if (!serial_.Open)
            return;
        serial_.Lose("gone", PortDevicePath(serial_.Port));
        serial_.FailOpen = {DeviceUnavailable, "Device unavailable"};
        ++losses_;
    }

    void LoseOrBringBack()
    {
        if (serial_.Open)
            Lose();
        else
            serial_.FailOpen = {};
    }

    // The watch's part of the pass: a loss told once, and the port, once
    // back, open again with the unread bytes of before forgotten.
    void Watch()
    {
        const bool wasOpen = serial_.Open;
        watch_.Check();
        QCoreApplication::processEvents();
        if (!wasOpen && serial_.Open) {
            model_.Unread.clear();
            ++returns_;
        }
        Require(boxes_.Losses == losses_, "a loss not told, or told twice");
        Require(boxes_.Returns == returns_, "a return not told, or told twice");
        Require(watch_.Lost() == !serial_.Open, "the watch's state is not the port's");
        Require(serial_.Open || state_.RxAvail == static_cast<std::int32_t>(model_.Unread.size()),
                "unread bytes changed while the port was away");
    }

    // One loop pass; the bytes arrive during the event pump inside it, and
    // the device may go right after them.
    void Pass(const std::string& duringPump, bool loseDuringPump)
    {
        ReceiveBytes(state_, serial_, [&] {
            Arrive(duringPump);
            if (loseDuringPump)
                Lose();
        });
        Require(serial_.Taken.size() <= static_cast<std::size_t>(RingCells), "more taken than the ring holds");
        model_.Unread.insert(model_.Unread.end(), serial_.Taken.begin(), serial_.Taken.end());
        serial_.Taken.clear();
        model_.Frame();
        CheckRing();
        CheckFramed();
        DecodeTelegrams(state_);
        CheckDecoded();
        Show();
        Watch();
    }

    void CheckRing() const
    {
        Require(state_.RxRead >= 0 && state_.RxRead <= RingCells, "RxRead out of range");
        Require(state_.RxWrite >= 0 && state_.RxWrite <= RingCells, "RxWrite out of range");
        Require(state_.RxAvail >= 0 && state_.RxAvail <= RingCells, "RxAvail out of range");
        Require(static_cast<std::size_t>(state_.RxAvail) == model_.Unread.size(), "RxAvail is not the unread count");
        std::int32_t cell = state_.RxRead;
        for (const std::uint8_t byte : model_.Unread) {
            cell = cell >= RingCells ? 1 : cell + 1;
            Require(state_.RxRing[cell] == byte, "the ring does not hold the newest unread bytes");
        }
        Require(state_.StringIndex >= 0 && state_.StringIndex < TelegramSlots, "StringIndex out of range");
    }

    // Decoding every pass leaves every slot free, so one call fills them
    // from the lowest index up, in the order of the stream.
    void CheckFramed()
    {
        for (const std::string& slot : state_.TelegramStrings) {
            Require(slot.size() == wire::TelegramLength, "a slot is not nine characters");
            if (slot[MarkPosition] != UntreatedMark)
                continue;
            Require(!model_.Expected.empty() && slot.substr(0, MarkPosition) == model_.Expected.front(),
                    "framed other bytes than the stream's cut, or out of order");
            decodedNow_.push_back(model_.Expected.front());
            model_.Expected.pop_front();
        }
        Require(model_.Expected.empty(), "a telegram of the stream was not framed, or overwritten");
    }

    // Records of other stations are free again at once, so the next
    // telegram takes the same record; one for this station waits in its
    // record and the next goes to the record after it.
    void CheckDecoded()
    {
        for (const std::string& slot : state_.TelegramStrings)
            Require(slot[MarkPosition] == TreatedMark, "a slot left undecoded");
        std::size_t record = 0;
        for (std::size_t j = 0; j < decodedNow_.size(); ++j) {
            const std::string& bytes = decodedNow_[j];
            const bool forMe = !state_.OwnAddressFailed && static_cast<std::uint8_t>(bytes[0]) == state_.OwnAddress;
            if (forMe || j + 1 == decodedNow_.size())
                CheckRecord(state_.Telegrams[record], bytes, forMe);
            if (!forMe)
                continue;
            expectedShown_.push_back(bytes);
            Require(record + 1 < TelegramSlots || j + 1 == decodedNow_.size(), "a waiting record overwritten");
            ++record;
        }
        decodedNow_.clear();
    }

    static void CheckRecord(const Telegram& t, const std::string& bytes, bool forMe)
    {
        Require(AfterStartByte(t) == bytes, "a record does not hold its slot's bytes");
        Require(t.ChecksumOk == wire::ChecksumHolds(WireBytes(t)), "checksum flag does not match the bytes");
        Require(t.ForMe == forMe && t.Treated == !forMe, "addressing flags do not match");
    }

    // The display's part of the pass: every record waiting for it, once.
    void Show()
    {
        for (Telegram& t : state_.Telegrams) {
            if (t.Treated)
                continue;
            Require(!expectedShown_.empty(), "a record shown that is not for this station");
            Require(AfterStartByte(t) == expectedShown_.front(), "shown out of order");
            expectedShown_.pop_front();
            t.Treated = true;
        }
        Require(expectedShown_.empty(), "a telegram for this station was not shown");
    }

    Declarations state_;
    TakingSerial serial_;
    CountingBoxes boxes_;
    PortWatch watch_{state_, serial_, boxes_, std::chrono::milliseconds(0)};
    int losses_ = 0;
    int returns_ = 0;
    Model model_;
    std::vector<std::string> decodedNow_;
    std::deque<std::string> expectedShown_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The watch's timer runs in the event loop of the one application.
    static int argc = 1;
    static char name[] = "receive_fuzz";
    static char* argv[] = {name, nullptr};
    static const QCoreApplication Application(argc, argv);
    Script script(data, size);
    Harness harness;
    harness.Run(script);
    return 0;
}
