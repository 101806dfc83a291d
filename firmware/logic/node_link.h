// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

/*
 * The node firmware between its interrupts and the node's rules, free of any
 * register so that it runs on the host too. The receive interrupt puts bytes
 * into a small ring; the main loop frames them, acts on telegrams addressed
 * to the node and queues the answers; the transmit interrupt takes them out
 * one byte at a time; a timer marks when the next scan telegram is due.
 *
 * Each ring has one writer and one reader and one-byte indices, which an
 * 8-bit core reads and writes whole, so neither side needs to lock.
 */
#ifndef OSTREL_NODE_LINK_H
#define OSTREL_NODE_LINK_H

#include "node_core.h"
#include "node_framer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Powers of two, so an index wraps by masking. Three telegrams fit into the
 * transmit ring: an answer can wait there while the next request comes in. */
enum { NodeRxSize = 32, NodeTxSize = 32 };

typedef struct NodeLink {
    volatile uint8_t Rx[NodeRxSize];
    volatile uint8_t RxHead; /* written by the receive interrupt */
    volatile uint8_t RxTail; /* written by the main loop */
    volatile uint8_t RxLost; /* bytes that found the ring full, up to 255 */
    volatile uint8_t Tx[NodeTxSize];
    volatile uint8_t TxHead; /* written by the main loop */
    volatile uint8_t TxTail; /* written by the transmit interrupt */
    volatile uint8_t ScanDue;
    uint8_t Waiting; /* an answer is in Answer, the transmit ring had no room yet */
    uint8_t Answer[OSTREL_WIRE(TelegramLength)];
    NodeFramer Framer;
    NodeCore Core;
} NodeLink;

void NodeLinkInit(NodeLink* link, uint8_t address);

/* From the receive interrupt: one byte off the line. */
void NodeLinkReceived(NodeLink* link, uint8_t byte);

/* From the timer interrupt: time for the next scan telegram, if scanning. */
void NodeLinkScanTick(NodeLink* link);

/* From the transmit interrupt: the next byte to send; zero when none waits. */
uint8_t NodeLinkNextOut(NodeLink* link, uint8_t* byte);

/* From the main loop: works through what has come in and what is due, as far
 * as the transmit ring has room. */
void NodeLinkRun(NodeLink* link);

/* Nonzero while the main loop has something it can do now; when zero, the
 * node may sleep until an interrupt. */
uint8_t NodeLinkBusy(const NodeLink* link);

/* Nonzero while bytes wait for the transmitter. */
uint8_t NodeLinkSending(const NodeLink* link);

#ifdef __cplusplus
}
#endif

#endif
