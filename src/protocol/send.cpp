#include "send.h"

#include <string>

#include "telegram.h"

namespace ostrel {

namespace {

bool SourceIsByte(const Declarations& state)
{
    return !state.OwnAddressFailed && state.OwnAddress >= 0 && state.OwnAddress <= 255;
}

}  // namespace

SendResult SendTelegram(Declarations& state, SerialComponent& serial)
{
    TxTelegramFields& tx = state.TxTelegram;
    tx.Chk = wire::StartByte ^ tx.Dest;
    if (!SourceIsByte(state))
        return {SendResult::Outcome::SourceRefused, {}};

    const auto telegram = wire::MakeTelegram(tx.Dest, static_cast<std::uint8_t>(state.OwnAddress), tx.Cmd,
                                             {tx.Db1, tx.Db2, tx.Db3, tx.Db4});
    tx.Chk = telegram[8];
    const std::string text(telegram.begin(), telegram.end());
    SerialStatus status = serial.SetOutput(text);
    if (!status.Ok())
        return {SendResult::Outcome::PortFailed, std::move(status)};
    return {};
}

}  // namespace ostrel
