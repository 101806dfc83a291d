// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display.h"

#include <array>
#include <optional>

#include "bus.h"
#include "conversions.h"
#include "frame_pacer.h"
#include "telegram_bytes.h"
#include "text_boxes.h"
#include "visible_controls_box.h"

namespace ostrel {

namespace {

QString Text(long long value) { return QString::fromStdString(NumberToText(value)); }

QString Word(bool flag) { return flag ? QStringLiteral("True") : QStringLiteral("False"); }

// Every byte's text made once: a box given a byte then shares it instead
// of building a string of its own.
const QString& ByteText(std::uint8_t byte)
{
    static const std::array<QString, 256> Texts = [] {
        std::array<QString, 256> all;
        for (int b = 0; b < 256; ++b)
            all[b] = Text(b);
        return all;
    }();
    return Texts[byte];
}

// What the records waiting in one pass leave in the boxes: later records
// replace what earlier ones wrote, so each box needs only the last.
struct Received {
    std::optional<Telegram> Last;
    std::optional<std::uint8_t> Pointer;
    std::array<std::optional<std::array<std::uint8_t, 4>>, wire::GridRows> Rows;
};

Received TakeWaiting(Declarations& state)
{
    Received received;
    for (Telegram& t : state.Telegrams) {
        if (t.Treated)
            continue;
        received.Last = t;
        if (t.Cmd >= wire::FirstGridCmd && t.Cmd <= wire::LastGridCmd) {
            received.Pointer = t.Cmd;
            received.Rows[t.Cmd - wire::FirstGridCmd] = t.Data();
        }
        t.Treated = true;
    }
    return received;
}

template <typename Write>
void Present(const Received& received, const FormControls& form, const Write& write)
{
    if (!received.Last)
        return;
    const Telegram& t = *received.Last;
    write(*form.rCMD, ByteText(t.Cmd));
    const std::array<std::uint8_t, 4> data = t.Data();
    for (int i = 0; i < 4; ++i)
        write(*form.rDb[i], ByteText(data[i]));
    if (received.Pointer)
        write(*form.Pointer, ByteText(*received.Pointer));
    for (int row = 0; row < wire::GridRows; ++row) {
        if (received.Rows[row]) {
            for (int i = 0; i < 4; ++i)
                write(*form.R[i][row], ByteText((*received.Rows[row])[i]));
        }
    }
}

void AppendRecords(const Declarations& state, std::string& signature)
{
    for (const Telegram& t : state.Telegrams) {
        const wire::Bytes bytes = WireBytes(t);
        signature.append(bytes.begin() + wire::DestOffset, bytes.end());
        for (const bool flag : {t.ChecksumOk, t.ForMe, t.Treated})
            signature += flag ? '1' : '0';
    }
}

// Every byte the service view is built from, and whether the operator
// typed into one of its boxes since: equal signatures, nothing to rewrite.
std::string ServiceViewSignature(const Declarations& state, const FormControls& form)
{
    std::string signature;
    signature.reserve(TelegramSlots * 20 + 12);
    for (const std::string& slot : state.TelegramStrings)
        signature += slot;
    AppendRecords(state, signature);
    for (const std::int32_t index : {state.StringIndex, state.TelegramIndex})
        signature.append(reinterpret_cast<const char*>(&index), sizeof index);
    for (const bool typed : {form.Untreat[0]->isModified(), form.Untreat[1]->isModified(),
                             form.TxtReceive->document()->isModified(), form.TelegramView->document()->isModified()})
        signature += typed ? '1' : '0';
    return signature;
}

}  // namespace

void ShowTelegrams(Declarations& state, const FormControls& form, FramePacer& frames)
{
    Present(TakeWaiting(state), form, [&](QLineEdit& box, const QString& text) { frames.SetText(box, text); });
}

namespace {

// The slots' bytes, each slot as shown followed by a tab.
template <typename Shown>
QString SlotsText(const Declarations& state, const Shown& shown)
{
    QString text;
    for (const std::string& slot : state.TelegramStrings) {
        text += shown(QString::fromLatin1(slot.data(), static_cast<qsizetype>(slot.size())));
        text += QLatin1Char('\t');
    }
    return text;
}

}  // namespace

QString ReceivedStringsText(const Declarations& state)
{
    return SlotsText(state, [](const QString& slot) { return slot; });
}

QString TelegramViewText(const Declarations& state)
{
    QString text;
    for (int r = 0; r < TelegramSlots; ++r) {
        const Telegram& t = state.Telegrams[r];
        text += Text(r) + QStringLiteral("->");
        const wire::Bytes bytes = WireBytes(t);
        for (auto byte = bytes.begin() + wire::DestOffset; byte != bytes.end(); ++byte)
            text += ByteText(*byte) + QLatin1Char('-');
        for (const bool flag : {t.ChecksumOk, t.ForMe, t.Treated})
            text += Word(flag) + QLatin1Char('-');
        text += QStringLiteral("\r\n");
    }
    return text;
}

namespace {

// The slots' bytes with their control bytes as dots; the tabs between
// the slots stay tabs.
QString ShownReceivedStrings(const Declarations& state) { return SlotsText(state, WithVisibleControls); }

void WriteServiceView(const Declarations& state, const FormControls& form)
{
    SetText(*form.TxtReceive, ReceivedStringsText(state), ShownReceivedStrings(state));
    SetText(*form.Untreat[1], Text(state.TelegramIndex));
    SetText(*form.Untreat[0], Text(state.StringIndex));
    SetText(*form.TelegramView, TelegramViewText(state));
}

}  // namespace

// The state as this pass leaves it is kept, so the frame writes exactly
// what the last pass before it would have written, also when service mode
// was switched off in between. The write refers to the window's boxes,
// which outlive the pacer's writes, rather than copying their pointers:
// under a fast stream a pass comes a thousand times a second, and each copy
// would be a kilobyte.
void ShowServiceView(const Declarations& state, const FormControls& form, FramePacer& frames)
{
    frames.Later(form.TelegramView, ServiceViewSignature(state, form),
                 [seen = state, &form] { WriteServiceView(seen, form); });
}

}  // namespace ostrel
