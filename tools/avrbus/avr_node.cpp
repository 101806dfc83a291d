// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "avr_node.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <avr_eeprom.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_irq.h>
}

namespace ostrel::avrbus {

namespace {

// Simulated time is kept in step with real time by the program; simavr's own
// habit of sleeping through the firmware's sleep would hold it back.
void NoSleep(avr_t*, avr_cycle_count_t) { }

// Only there to end a stretch of sleep exactly at the target cycle.
avr_cycle_count_t Wake(avr_t*, avr_cycle_count_t, void*) { return 0; }

// simavr's loader chats on stdout, which is the program's report; only its
// errors matter, on stderr.
void Log(avr_t*, const int level, const char* format, va_list ap)
{
    if (level <= LOG_ERROR)
        std::vfprintf(stderr, format, ap);
}

avr_uart_t* FirstUart(avr_t* avr)
{
    for (avr_io_t* io = avr->io_port; io; io = io->next)
        if (io->irq_ioctl_get == AVR_IOCTL_UART_GETIRQ('0'))
            return reinterpret_cast<avr_uart_t*>(io);  // the io block opens the UART's own
    return nullptr;
}

}  // namespace

Firmware::Firmware() : image_(std::make_unique<elf_firmware_t>()) { }

// simavr has no call that releases what elf_read_firmware allocated; the
// image owns it. avr_load_firmware copied what the AVRs need.
Firmware::~Firmware()
{
    for (std::uint32_t i = 0; i < image_->symbolcount; ++i)
        std::free(image_->symbol[i]);
    std::free(image_->symbol);
    std::free(image_->flash);
    std::free(image_->eeprom);
    std::free(image_->fuse);
    std::free(image_->lockbits);
}

std::uint32_t Firmware::Clock() const { return image_->frequency; }

Result<std::unique_ptr<Firmware>> Firmware::Read(const std::string& path, const std::string& mcu, std::uint32_t clock)
{
    avr_global_logger_set(Log);
    std::unique_ptr<Firmware> f(new Firmware);
    std::memset(f->image_.get(), 0, sizeof(elf_firmware_t));
    if (elf_read_firmware(path.c_str(), f->image_.get()) != 0)
        return Failure{"cannot read the firmware " + path};
    std::strncpy(f->image_->mmcu, mcu.c_str(), sizeof f->image_->mmcu - 1);
    f->image_->frequency = clock;
    return f;
}

Result<std::unique_ptr<AvrNode>> AvrNode::Start(Firmware& firmware, std::uint8_t address, Cycle cyclesPerByte)
{
    std::unique_ptr<AvrNode> n(new AvrNode(address, cyclesPerByte));
    n->avr_ = avr_make_mcu_by_name(firmware.Image().mmcu);
    if (!n->avr_)
        return Failure{std::string("simavr knows no AVR named ") + firmware.Image().mmcu};
    avr_init(n->avr_);
    n->avr_->log = LOG_ERROR;
    n->avr_->sleep = NoSleep;
    avr_load_firmware(n->avr_, &firmware.Image());

    std::uint8_t cell = address;
    avr_eeprom_desc_t eeprom{&cell, 0, 1};
    avr_ioctl(n->avr_, AVR_IOCTL_EEPROM_SET, &eeprom);

    // No line printing, and no pause when the firmware polls the status.
    std::uint32_t flags = 0;
    avr_ioctl(n->avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    n->input_ = avr_io_getirq(n->avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_t* output = avr_io_getirq(n->avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    n->uart_ = FirstUart(n->avr_);
    if (!n->input_ || !output || !n->uart_)
        return Failure{std::string("the ") + firmware.Image().mmcu + " in simavr has no USART 0"};
    avr_irq_register_notify(output, Sent, n.get());
    return n;
}

AvrNode::~AvrNode()
{
    if (!avr_)
        return;
    // avr_terminate releases the AVR's memories and IO blocks, not the avr_t
    // that avr_make_mcu_by_name allocated.
    avr_terminate(avr_);
    std::free(avr_);
}

Cycle AvrNode::Now() const { return avr_->cycle; }

void AvrNode::Sent(avr_irq_t*, std::uint32_t value, void* param)
{
    auto* n = static_cast<AvrNode*>(param);
    if (n->OnSend)
        n->OnSend(static_cast<std::uint8_t>(value), n->avr_->cycle);
}

// simavr counts a parity bit into every byte, and derives the time from the
// divider, so a received byte would come in a little later than the line
// brings the next one, and a long stream would overrun its buffer. The line
// sets the pace instead, in both directions; the firmware may set its divider
// at any time, which makes simavr work the time out anew.
void AvrNode::KeepPace() { uart_->cycles_per_byte = cyclesPerByte_; }

bool AvrNode::RunUntil(Cycle target)
{
    if (avr_->cycle >= target)
        return true;
    KeepPace();
    avr_cycle_timer_cancel(avr_, Wake, nullptr);
    avr_cycle_timer_register(avr_, target - avr_->cycle, Wake, nullptr);
    while (avr_->cycle < target) {
        const int state = avr_run(avr_);
        if (state == cpu_Done || state == cpu_Crashed)
            return false;
    }
    return true;
}

void AvrNode::Hear(const Heard& heard) { avr_raise_irq(input_, heard.Byte | (heard.Garbled ? UART_INPUT_FE : 0)); }

}  // namespace ostrel::avrbus
