#pragma once

#include "player/playerglobals.h"
#include "player/playerstate.h"

// Fixed charge per queued packet on top of its payload.
constexpr int kQueuedPacketCharge = 72;

void initFlushPacket();
bool isFlushPacket(const AVPacket* packet);
// Frees a packet taken from a queue; the flush packet is left alone.
void releasePacket(AVPacket*& packet);

// Makes the queue's lock and condition and queues the flush packet.
void initPacketFifo(PacketFifo& queue);
// The queue takes over the packet's payload (the caller's packet is left empty).
// -1 when it cannot, with the queue unchanged; an aborted queue drops the payload.
int pushPacket(PacketFifo& queue, AVPacket* packet);
// Waits for a packet: 1 with the first one in *packet (the caller owns it), -1
// once the queue is aborted, whatever is still queued. With stopAtEnd, 0 instead
// of waiting once the queue is empty and its producer has said it is done.
int popPacket(PacketFifo& queue, AVPacket** packet, bool stopAtEnd = false);
void clearPacketFifo(PacketFifo& queue);
void abortPacketFifo(PacketFifo& queue);
// Nothing more will come until the next push (the end of the input); wakes a
// consumer that waits with stopAtEnd.
void endPacketFifo(PacketFifo& queue);
void destroyPacketFifo(PacketFifo& queue);
