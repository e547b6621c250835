#include "player/packetfifo.h"

#include <new>

namespace {

const char kFlushText[] = "FLUSH";

int chargeOf(const AVPacket* packet)
{
    return packet->size + kQueuedPacketCharge;
}

}  // namespace

void initFlushPacket()
{
    g_flushPacket = AVPacket{};
    g_flushPacket.pts = AV_NOPTS_VALUE;
    g_flushPacket.dts = AV_NOPTS_VALUE;
    g_flushPacket.pos = -1;
    g_flushPacket.stream_index = -1;
    g_flushPacket.data = reinterpret_cast<uint8_t*>(const_cast<char*>(kFlushText));
    g_flushPacket.size = 0;
}

bool isFlushPacket(const AVPacket* packet)
{
    return packet && packet->data == reinterpret_cast<const uint8_t*>(kFlushText);
}

void releasePacket(AVPacket*& packet)
{
    if (packet && packet != &g_flushPacket)
        av_packet_free(&packet);
    packet = nullptr;
}

void initPacketFifo(PacketFifo& queue)
{
    queue.head = queue.tail = nullptr;
    queue.packet_count = 0;
    queue.byte_size = 0;
    queue.aborted = 0;
    queue.ended = 0;
    queue.lock = SDL_CreateMutex();
    queue.not_empty = SDL_CreateCond();
    pushPacket(queue, &g_flushPacket);
}

int pushPacket(PacketFifo& queue, AVPacket* packet)
{
    auto* node = new (std::nothrow) PacketFifoNode;
    if (!node)
        return -1;
    if (packet == &g_flushPacket) {
        node->packet = packet;
    } else {
        node->packet = av_packet_alloc();
        if (!node->packet || av_packet_make_refcounted(packet) < 0) {
            av_packet_free(&node->packet);
            delete node;
            return -1;
        }
        av_packet_move_ref(node->packet, packet);
    }

    SDL_mutexP(queue.lock);
    // Nobody takes from an aborted queue: what went in would only keep it from
    // ever looking empty.
    if (queue.aborted) {
        SDL_mutexV(queue.lock);
        if (node->packet != &g_flushPacket)
            av_packet_free(&node->packet);
        delete node;
        return -1;
    }
    queue.ended = 0;
    if (queue.tail)
        queue.tail->next = node;
    else
        queue.head = node;
    queue.tail = node;
    queue.packet_count += 1;
    queue.byte_size += chargeOf(node->packet);
    SDL_CondSignal(queue.not_empty);
    SDL_mutexV(queue.lock);
    return 0;
}

int popPacket(PacketFifo& queue, AVPacket** packet, bool stopAtEnd)
{
    SDL_mutexP(queue.lock);
    int result = -1;
    for (;;) {
        if (queue.aborted)
            break;
        if (PacketFifoNode* node = queue.head) {
            queue.head = node->next;
            if (!queue.head)
                queue.tail = nullptr;
            queue.packet_count -= 1;
            queue.byte_size -= chargeOf(node->packet);
            *packet = node->packet;
            delete node;
            result = 1;
            break;
        }
        if (stopAtEnd && queue.ended) {
            result = 0;
            break;
        }
        SDL_CondWait(queue.not_empty, queue.lock);
    }
    SDL_mutexV(queue.lock);
    if (result == 1 && queue.taken)
        queue.taken();
    return result;
}

void clearPacketFifo(PacketFifo& queue)
{
    if (!queue.lock)
        return;
    SDL_mutexP(queue.lock);
    for (PacketFifoNode* node = queue.head; node;) {
        PacketFifoNode* next = node->next;
        releasePacket(node->packet);
        delete node;
        node = next;
    }
    queue.head = queue.tail = nullptr;
    queue.packet_count = 0;
    queue.byte_size = 0;
    SDL_mutexV(queue.lock);
}

void abortPacketFifo(PacketFifo& queue)
{
    if (!queue.lock) {
        queue.aborted = 1;
        return;
    }
    SDL_mutexP(queue.lock);
    queue.aborted = 1;
    SDL_CondSignal(queue.not_empty);
    SDL_mutexV(queue.lock);
}

void endPacketFifo(PacketFifo& queue)
{
    if (!queue.lock)
        return;
    SDL_mutexP(queue.lock);
    queue.ended = 1;
    SDL_CondSignal(queue.not_empty);
    SDL_mutexV(queue.lock);
}

void destroyPacketFifo(PacketFifo& queue)
{
    clearPacketFifo(queue);
    if (queue.lock)
        SDL_DestroyMutex(queue.lock);
    if (queue.not_empty)
        SDL_DestroyCond(queue.not_empty);
    queue.lock = nullptr;
    queue.not_empty = nullptr;
}
