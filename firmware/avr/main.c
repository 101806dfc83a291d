// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

/*
 * The reference bus node on an AVR with a USART (ATmega48/88/168/328,
 * 164/324/644/1284, 1280/2560): receive and transmit by interrupt, a timer
 * for the scan, and sleep whenever the main loop has nothing to do. What the
 * node does with the bytes lives in node_link.c and node_core.c, shared with
 * the host.
 *
 * Set at build time: F_CPU, OSTREL_BAUD, OSTREL_NODE_ADDRESS,
 * OSTREL_SCAN_RATE (scan telegrams a second) and OSTREL_RS485 (drive a
 * transceiver's DE and /RE pins, tied together, on OSTREL_DE_PIN of port D).
 */
#include <avr/eeprom.h>
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

#include "node_link.h"

/* A common 16 MHz crystal is 2.1 % off at 115,200 baud with U2X; receivers
 * of 8N1 frames take that. */
#ifndef BAUD_TOL
#define BAUD_TOL 3
#endif
#define BAUD OSTREL_BAUD
#include <util/setbaud.h>

#if defined(USART0_RX_vect)
#define RX_VECTOR USART0_RX_vect
#define UDRE_VECTOR USART0_UDRE_vect
#define TX_VECTOR USART0_TX_vect
#else
#define RX_VECTOR USART_RX_vect
#define UDRE_VECTOR USART_UDRE_vect
#define TX_VECTOR USART_TX_vect
#endif

/* Timer 1 counts F_CPU / 1024 and wakes the node once per scan telegram. */
#define SCAN_TOP (F_CPU / 1024UL / OSTREL_SCAN_RATE - 1UL)
#if SCAN_TOP < 1 || SCAN_TOP > 65535
#error "OSTREL_SCAN_RATE does not fit timer 1 at this F_CPU"
#endif

#ifndef OSTREL_DE_PIN
#define OSTREL_DE_PIN PD2
#endif

/* EEPROM cell 0 holds the node's address; erased (0xFF) means the built-in
 * one, so one image serves every node of a bus. */
#define ADDRESS_CELL ((const uint8_t*)0)
#define ERASED 0xFF

static NodeLink link;

static uint8_t NodeAddress(void)
{
    const uint8_t stored = eeprom_read_byte(ADDRESS_CELL);
    return stored == ERASED ? (uint8_t)OSTREL_NODE_ADDRESS : stored;
}

static void UartInit(void)
{
    UBRR0 = UBRR_VALUE;
#if USE_2X
    UCSR0A = _BV(U2X0);
#else
    UCSR0A = 0;
#endif
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00); /* 8N1 */
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
#if OSTREL_RS485
    DDRD |= _BV(OSTREL_DE_PIN);
    UCSR0B |= _BV(TXCIE0);
#endif
}

static void TimerInit(void)
{
    OCR1A = (uint16_t)SCAN_TOP;
    TCCR1A = 0;
    TCCR1B = _BV(WGM12) | _BV(CS12) | _BV(CS10); /* CTC, F_CPU / 1024 */
    TIMSK1 = _BV(OCIE1A);
}

static void StartSending(void)
{
#if OSTREL_RS485
    PORTD |= _BV(OSTREL_DE_PIN);
#endif
    UCSR0B |= _BV(UDRIE0);
}

/* A byte with a framing error is a garbled one (two senders at once, or a
 * break); the framer is better off without it. */
ISR(RX_VECTOR)
{
    const uint8_t status = UCSR0A;
    const uint8_t byte = UDR0;
    if (!(status & _BV(FE0)))
        NodeLinkReceived(&link, byte);
}

ISR(UDRE_VECTOR)
{
    uint8_t byte;
    if (NodeLinkNextOut(&link, &byte))
        UDR0 = byte;
    else
        UCSR0B &= (uint8_t)~_BV(UDRIE0);
}

#if OSTREL_RS485
/* The last stop bit is out: let go of the bus unless more waits, in the ring
 * or already in the data register. */
ISR(TX_VECTOR)
{
    if (!NodeLinkSending(&link) && (UCSR0A & _BV(UDRE0)))
        PORTD &= (uint8_t)~_BV(OSTREL_DE_PIN);
}
#endif

ISR(TIMER1_COMPA_vect) { NodeLinkScanTick(&link); }

int main(void)
{
    NodeLinkInit(&link, NodeAddress());
    UartInit();
    TimerInit();
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
    for (;;) {
        NodeLinkRun(&link);
        if (NodeLinkSending(&link))
            StartSending();
        /* Interrupts stay off from the last look until the sleep
         * instruction, so a byte that comes in between wakes the node at
         * once instead of waiting for the next one. */
        cli();
        if (NodeLinkBusy(&link)) {
            sei();
            continue;
        }
        sleep_enable();
        sei();
        sleep_cpu();
        sleep_disable();
    }
}
