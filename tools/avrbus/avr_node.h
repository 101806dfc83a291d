// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "line.h"
#include "result.h"

struct avr_t;
struct avr_irq_t;
struct avr_uart_t;
struct elf_firmware_t;

namespace ostrel::avrbus {

// The firmware image as read from its ELF file, for as many nodes as run it.
class Firmware {
public:
    static Result<std::unique_ptr<Firmware>> Read(const std::string& path, const std::string& mcu, std::uint32_t clock);
    ~Firmware();
    Firmware(const Firmware&) = delete;
    Firmware& operator=(const Firmware&) = delete;

    elf_firmware_t& Image() { return *image_; }
    std::uint32_t Clock() const;

private:
    Firmware();
    std::unique_ptr<elf_firmware_t> image_;
};

// One AVR in simavr running the node firmware, its USART wired to the line
// through the UART's own IRQs.
class AvrNode {
public:
    // The address goes into EEPROM cell 0, where the firmware looks first.
    // The USART takes a byte in and puts one out every cyclesPerByte, the
    // pace of the line.
    static Result<std::unique_ptr<AvrNode>> Start(Firmware& firmware, std::uint8_t address, Cycle cyclesPerByte);
    ~AvrNode();
    AvrNode(const AvrNode&) = delete;
    AvrNode& operator=(const AvrNode&) = delete;

    std::uint8_t Address() const { return address_; }
    Cycle Now() const;

    // Runs the core until its clock reaches `target`; false once the core has
    // stopped for good (crashed, or asleep with interrupts off).
    bool RunUntil(Cycle target);

    // A byte comes in at the USART's receiver now.
    void Hear(const Heard& heard);

    // The simulated chip, for whoever wants to watch its pins.
    avr_t* Chip() { return avr_; }

    // Called with every byte the firmware hands to its USART, and when.
    std::function<void(std::uint8_t, Cycle)> OnSend;

private:
    AvrNode(std::uint8_t address, Cycle cyclesPerByte) : address_(address), cyclesPerByte_(cyclesPerByte) { }
    static void Sent(avr_irq_t* irq, std::uint32_t value, void* param);
    void KeepPace();

    std::uint8_t address_;
    Cycle cyclesPerByte_;
    avr_t* avr_ = nullptr;
    avr_uart_t* uart_ = nullptr;
    avr_irq_t* input_ = nullptr;
};

}  // namespace ostrel::avrbus
