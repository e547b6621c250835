#pragma once

// libav as the checks of a job use it: loaded at run time, once per process, so that every
// start of encwork (probes included) does not pay for its hundred-odd libraries, and shared
// by whichever check needs it first.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace encwork {

struct Source;

// The libav calls the checks make, looked up in the library the headers belong to.
struct Libav
{
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&av_seek_frame) seekFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocDecoder = nullptr;
    decltype(&avcodec_parameters_to_context) takeParameters = nullptr;
    decltype(&avcodec_open2) openDecoder = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_free_context) freeDecoder = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_find_input_format) findInputFormat = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
};

// The calls, loaded on the first use from any thread; null when the library cannot be
// loaded, and then for the rest of the process.
const Libav* libav();

// The library's name, as the notice of a check that goes without it says.
std::string libavLibraryName();

// Opens a source as the job reads it (sourcereading.h) with its streams known: read from the
// header, or for a container without one (transport and program streams) from its first
// packets. Null when it cannot.
AVFormatContext* openMedia(const Libav& av, const Source& source);
// A file as it is, such as a written one.
AVFormatContext* openMedia(const Libav& av, const std::string& path);

}  // namespace encwork
