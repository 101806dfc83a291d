// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: MIT

#include "node_link.h"

#include <string.h>

// Joins the interrupts to the node's rules through two rings and a scan flag. Received bytes wait
// in Rx until NodeLinkRun frames them, has the core answer and queues the reply in Tx. A reply
// that finds no room stays in Answer and holds back further framing until it fits.
enum { RxMask = NodeRxSize - 1, TxMask = NodeTxSize - 1 };

void NodeLinkInit(NodeLink* link, uint8_t address)
{
    memset((void*)link, 0, sizeof *link);
    NodeFramerInit(&link->Framer);
    NodeCoreInit(&link->Core, address);
}

void NodeLinkReceived(NodeLink* link, uint8_t byte)
{
    // One slot stays empty so that equal indices can only mean an empty ring; 32 slots hold 31
    // bytes.
    const uint8_t next = (uint8_t)((link->RxHead + 1) & RxMask);
    if (next == link->RxTail) {
        if (link->RxLost != 0xFF)
            ++link->RxLost;
        return;
    }
    link->Rx[link->RxHead] = byte;
    // The head moves after the byte is stored, so the main loop never reads an unfilled slot.
    link->RxHead = next;
}

void NodeLinkScanTick(NodeLink* link) { link->ScanDue = 1; }

uint8_t NodeLinkNextOut(NodeLink* link, uint8_t* byte)
{
    if (link->TxTail == link->TxHead)
        return 0;
    *byte = link->Tx[link->TxTail];
    link->TxTail = (uint8_t)((link->TxTail + 1) & TxMask);
    return 1;
}

// With the tail at 0 and the head at 27, room is -28 & 31 = 4, too little for another telegram.
static uint8_t TxRoom(const NodeLink* link) { return (uint8_t)((link->TxTail - link->TxHead - 1) & TxMask); }

/* Queues a whole telegram or nothing. */
static uint8_t Queue(NodeLink* link, const uint8_t* telegram)
{
    if (TxRoom(link) < TelegramLength)
        return 0;
    uint8_t head = link->TxHead;
    for (uint8_t i = 0; i < (uint8_t)TelegramLength; ++i) {
        link->Tx[head] = telegram[i];
        head = (uint8_t)((head + 1) & TxMask);
    }
    link->TxHead = head;
    return 1;
}

static void SendScan(NodeLink* link)
{
    if (!link->ScanDue)
        return;
    if (!link->Core.Scanning) {
        link->ScanDue = 0;
        return;
    }
    // Checked before NodeCoreNextScan, which advances the scan: a row made without room would be
    // lost. ScanDue stays set for a later pass.
    if (TxRoom(link) < TelegramLength)
        return;
    uint8_t telegram[TelegramLength];
    NodeCoreNextScan(&link->Core, telegram);
    Queue(link, telegram);
    link->ScanDue = 0;
}

static void Take(NodeLink* link, uint8_t byte)
{
    const NodeFrameStep step = NodeFramerTake(&link->Framer, byte);
    if (step.Outcome != FrameGood || link->Framer.Frame[DestOffset] != link->Core.Address)
        return;
    NodeCoreHandle(&link->Core, link->Framer.Frame, link->Answer);
    link->Waiting = !Queue(link, link->Answer);
}

void NodeLinkRun(NodeLink* link)
{
    if (link->Waiting)
        link->Waiting = !Queue(link, link->Answer);
    while (!link->Waiting && link->RxTail != link->RxHead) {
        const uint8_t byte = link->Rx[link->RxTail];
        link->RxTail = (uint8_t)((link->RxTail + 1) & RxMask);
        Take(link, byte);
    }
    SendScan(link);
}

uint8_t NodeLinkBusy(const NodeLink* link)
{
    const uint8_t room = TxRoom(link) >= TelegramLength;
    // Without room only the transmit interrupt can help, so the node may sleep even with received
    // bytes waiting.
    if (link->Waiting)
        return room;
    if (link->RxTail != link->RxHead)
        return 1;
    return link->ScanDue && (room || !link->Core.Scanning);
}

uint8_t NodeLinkSending(const NodeLink* link) { return link->TxTail != link->TxHead; }
