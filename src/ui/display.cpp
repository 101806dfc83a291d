#include "display.h"

#include "bus.h"
#include "conversions.h"
#include "text_boxes.h"

namespace ostrel {

namespace {

QString Text(long long value) { return QString::fromStdString(NumberToText(value)); }

QString Word(bool flag) { return flag ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

void ShowTelegrams(Declarations& state, Form1& form)
{
    for (Telegram& t : state.Telegrams) {
        if (t.Treated)
            continue;
        const std::uint8_t data[] = {t.Db1, t.Db2, t.Db3, t.Db4};
        SetText(*form.rCMD, Text(t.Cmd));
        for (int i = 0; i < 4; ++i)
            SetText(*form.rDb[i], Text(data[i]));
        if (t.Cmd >= wire::FirstGridCmd && t.Cmd <= wire::LastGridCmd) {
            SetText(*form.Pointer, Text(t.Cmd));
            const int row = t.Cmd - wire::FirstGridCmd;
            for (int i = 0; i < 4; ++i)
                SetText(*form.R[i][row], Text(data[i]));
        }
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
        for (const std::uint8_t byte : {t.Dest, t.Source, t.Cmd, t.Db1, t.Db2, t.Db3, t.Db4, t.Chk})
            text += Text(byte) + QLatin1Char('-');
        for (const bool flag : {t.ChecksumOk, t.ForMe, t.Treated})
            text += Word(flag) + QLatin1Char('-');
        text += QStringLiteral("\r\n");
    }
    return text;
}

void ShowServiceView(const Declarations& state, Form1& form)
{
    SetText(*form.TxtReceive, ReceivedStringsText(state));
    SetText(*form.Untreat[1], Text(state.TelegramIndex));
    SetText(*form.Untreat[0], Text(state.StringIndex));
    SetText(*form.TelegramView, TelegramViewText(state));
}

}  // namespace ostrel
