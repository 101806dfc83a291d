#include "display.h"

#include "bus.h"
#include "conversions.h"
#include "telegram_bytes.h"
#include "text_boxes.h"

namespace ostrel {

namespace {

QString Text(long long value) { return QString::fromStdString(NumberToText(value)); }

QString Word(bool flag) { return flag ? QStringLiteral("True") : QStringLiteral("False"); }

void ShowTelegram(const Telegram& t, const FormControls& form)
{
    const std::array<std::uint8_t, 4> data = t.Data();
    SetText(*form.rCMD, Text(t.Cmd));
    for (int i = 0; i < 4; ++i)
        SetText(*form.rDb[i], Text(data[i]));
    if (t.Cmd < wire::FirstGridCmd || t.Cmd > wire::LastGridCmd)
        return;
    SetText(*form.Pointer, Text(t.Cmd));
    const int row = t.Cmd - wire::FirstGridCmd;
    for (int i = 0; i < 4; ++i)
        SetText(*form.R[i][row], Text(data[i]));
}

}  // namespace

void ShowTelegrams(Declarations& state, const FormControls& form)
{
    for (Telegram& t : state.Telegrams) {
        if (t.Treated)
            continue;
        ShowTelegram(t, form);
        t.Treated = true;
    }
}

QString ReceivedStringsText(const Declarations& state)
{
    QString text;
    for (const std::string& slot : state.TelegramStrings) {
        text += QString::fromLatin1(slot.data(), static_cast<qsizetype>(slot.size()));
        text += QLatin1Char('\t');
    }
    return text;
}

QString TelegramViewText(const Declarations& state)
{
    QString text;
    for (int r = 0; r < TelegramSlots; ++r) {
        const Telegram& t = state.Telegrams[r];
        text += Text(r) + QStringLiteral("->");
        const wire::Bytes bytes = WireBytes(t);
        for (auto byte = bytes.begin() + wire::DestOffset; byte != bytes.end(); ++byte)
            text += Text(*byte) + QLatin1Char('-');
        for (const bool flag : {t.ChecksumOk, t.ForMe, t.Treated})
            text += Word(flag) + QLatin1Char('-');
        text += QStringLiteral("\r\n");
    }
    return text;
}

void ShowServiceView(const Declarations& state, const FormControls& form)
{
    SetText(*form.TxtReceive, ReceivedStringsText(state));
    SetText(*form.Untreat[1], Text(state.TelegramIndex));
    SetText(*form.Untreat[0], Text(state.StringIndex));
    SetText(*form.TelegramView, TelegramViewText(state));
}

}  // namespace ostrel
