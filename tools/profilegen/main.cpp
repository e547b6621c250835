// Writes the profile documents of every catalogue format into RUN_FOLDER/profile.
// With --list it prints each profile's default choices, one line per file, for
// checking them against the encoder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <functional>

#include <cstdio>

#include "profiles/catalogue.h"

namespace {

// Video codec choices by family; the first is the default and the preset.
enum class Video { None, Mpeg4, Xvid, Mjpeg, Wmv, H264, Mpeg1, Mpeg2, TsMpeg2, Flv, H263 };
// Audio codec choices by family; the first is the default and the preset.
enum class Audio { Mp3Avi, PcmAvi, Wma, Aac, Aac3gp, Mp2, Ts, FlvMp3, Mkv,
                   AacOnly, Ac3, Aiff, Amr, Au, Flac, Mp2Only, Mp3Only, Wav };

QStringList videoCodecs(Video v)
{
    switch (v) {
    case Video::None: return {};
    case Video::Mpeg4: return {"MPEG-4", "H.264/MPEG-4 AVC"};
    case Video::Xvid: return {"Xvid", "MPEG-4", "Microsoft MPEG-4", "H.264/MPEG-4 AVC"};
    case Video::Mjpeg: return {"Motion JPEG", "MPEG-4", "H.264/MPEG-4 AVC"};
    case Video::Wmv: return {"wmv2", "wmv1", "wmv3", "Microsoft MPEG-4"};
    case Video::H264: return {"H.264/MPEG-4 AVC", "MPEG-4"};
    case Video::Mpeg1: return {"MPEG-1", "MPEG-2"};
    case Video::Mpeg2: return {"MPEG-2", "MPEG-1"};
    case Video::TsMpeg2: return {"MPEG-2", "H.264/MPEG-4 AVC"};
    case Video::Flv: return {"FLV", "H.264/MPEG-4 AVC"};
    case Video::H263: return {"H.263", "MPEG-4", "H.264/MPEG-4 AVC"};
    }
    return {};
}

QStringList audioCodecs(Audio a)
{
    switch (a) {
    case Audio::Mp3Avi: return {"mp3", "ac3", "mp2", "pcm_s16le"};
    case Audio::PcmAvi: return {"pcm_s16le", "mp3"};
    case Audio::Wma: return {"Windows Media Audio V8", "Windows Media Audio V7", "mp3"};
    case Audio::Aac: return {"MPEG-4 AAC", "mp3", "ac3"};
    case Audio::Aac3gp: return {"MPEG-4 AAC", "AMR"};
    case Audio::Mp2: return {"mp2", "ac3", "mp3"};
    case Audio::Ts: return {"mp2", "ac3", "MPEG-4 AAC"};
    case Audio::FlvMp3: return {"mp3"};
    case Audio::Mkv: return {"MPEG-4 AAC", "mp3", "ac3", "flac"};
    case Audio::AacOnly: return {"MPEG-4 AAC"};
    case Audio::Ac3: return {"ac3"};
    case Audio::Aiff: return {"pcm_s16be"};
    // The container wants AMR, which the encoder may lack; AAC stays the default.
    case Audio::Amr: return {"MPEG-4 AAC", "AMR"};
    case Audio::Au: return {"pcm_s16be", "pcm_mulaw", "pcm_alaw"};
    case Audio::Flac: return {"flac"};
    case Audio::Mp2Only: return {"mp2"};
    case Audio::Mp3Only: return {"mp3"};
    case Audio::Wav: return {"pcm_s16le", "pcm_u8", "pcm_alaw", "pcm_mulaw", "adpcm_ms",
                             "adpcm_ima_wav"};
    }
    return {};
}

// Item lists. A default must match its own item only: later items never contain an
// earlier default (sample rates run downward so that 8000 stays apart from 48000).
const char kSizes[] =
    "Auto,128x96,176x144,320x240,352x288,400x240,480x272,480x320,480x360,640x360,640x480,"
    "720x480,720x576,800x480,854x480,960x640,1024x576,1024x600,1024x768,1280x720,1280x800,"
    "1920x1080";
const char kH263Sizes[] = "128x96,176x144,352x288,704x576,1408x1152";
const char kVideoBitrates[] =
    "Auto,128K,256K,384K,512K,768K,1000K,1500K,2000K,3000K,4000K,6000K,8000K";
const char kFrameRates[] = "Auto,15fps,20fps,23.976fps,24fps,25fps,29.97fps,30fps";
const char kSampleRates[] = "48000,44100,32000,22050,16000,11025,8000";
const char kFlvSampleRates[] = "44100,22050,11025";
const char kAc3SampleRates[] = "48000,44100,32000";
const char kAudioBitrates[] = "32K,48K,64K,96K,128K,160K,192K,224K,256K,320K";
const char kPcmBitrates[] = "705K,1411K";
const char kChannels[] = "Mono,Stereo";
const char kSurroundChannels[] = "Mono,Stereo,5.1";

struct Profile
{
    const char* file;
    Video video;
    const char* size;
    const char* vbitrate;
    const char* fps;
    Audio audio;
    const char* sampleRate;
    const char* abitrate;
    const char* channels;  // "1" or "2"
};

// One row per profile file: video family, size, bitrate, frame rate; audio family,
// sample rate, bitrate, channels.
const Profile kProfiles[] = {
    // General Video
    {"avi.format.xml", Video::Mpeg4, "640x480", "1500K", "25", Audio::Mp3Avi, "44100", "128K", "2"},
    {"asf.format.xml", Video::Wmv, "640x480", "1500K", "25", Audio::Wma, "44100", "128K", "2"},
    {"mp4.format.xml", Video::Mpeg4, "640x480", "1500K", "25", Audio::Aac, "44100", "128K", "2"},
    {"mov.format.xml", Video::H264, "640x480", "1500K", "25", Audio::Aac, "44100", "128K", "2"},
    {"divx.format.xml", Video::Mpeg4, "640x480", "1500K", "25", Audio::Mp3Avi, "44100", "128K", "2"},
    {"xvid.format.xml", Video::Xvid, "640x480", "1500K", "25", Audio::Mp3Avi, "44100", "128K", "2"},
    {"mpeg1.format.xml", Video::Mpeg1, "352x288", "1500K", "25", Audio::Mp2, "44100", "192K", "2"},
    {"mpeg2.format.xml", Video::Mpeg2, "720x576", "4000K", "25", Audio::Mp2, "48000", "192K", "2"},
    {"flv.format.xml", Video::Flv, "640x480", "768K", "25", Audio::FlvMp3, "44100", "128K", "2"},
    {"mkv.format.xml", Video::H264, "640x480", "1500K", "25", Audio::Mkv, "44100", "128K", "2"},
    // General Audio
    {"aac.format.xml", Video::None, "", "", "", Audio::AacOnly, "44100", "128K", "2"},
    {"ac3.format.xml", Video::None, "", "", "", Audio::Ac3, "48000", "192K", "2"},
    {"aiff.format.xml", Video::None, "", "", "", Audio::Aiff, "44100", "1411K", "2"},
    {"amr.format.xml", Video::None, "", "", "", Audio::Amr, "8000", "32K", "1"},
    {"au.format.xml", Video::None, "", "", "", Audio::Au, "44100", "1411K", "2"},
    {"flac.format.xml", Video::None, "", "", "", Audio::Flac, "44100", "1411K", "2"},
    {"m4a.format.xml", Video::None, "", "", "", Audio::AacOnly, "44100", "128K", "2"},
    {"mp2.format.xml", Video::None, "", "", "", Audio::Mp2Only, "44100", "192K", "2"},
    {"mp3.format.xml", Video::None, "", "", "", Audio::Mp3Only, "44100", "128K", "2"},
    {"wav.format.xml", Video::None, "", "", "", Audio::Wav, "44100", "1411K", "2"},
    {"wma.format.xml", Video::None, "", "", "", Audio::Wma, "44100", "128K", "2"},
    // iPad
    {"ipad_h264.format.xml", Video::H264, "1024x768", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipad_h264_hd.format.xml", Video::H264, "1280x720", "3000K", "30", Audio::Aac, "44100", "160K", "2"},
    {"ipad_mpeg4.format.xml", Video::Mpeg4, "1024x768", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"iPad2_ h264_hd.format.xml", Video::H264, "1280x720", "4000K", "30", Audio::Aac, "44100", "160K", "2"},
    // iPhone
    {"iphone_h264.format.xml", Video::H264, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"iphone_h264_tv.format.xml", Video::H264, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"iphone4_h264.format.xml", Video::H264, "960x640", "2000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"iphone4_mpeg4.format.xml", Video::Mpeg4, "960x640", "2000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"iphone_mpeg4.format.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"iphone_mpeg4_tv.format.xml", Video::Mpeg4, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    // iPod
    {"ipod_h264.format.xml", Video::H264, "320x240", "512K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipod_h264_tv.format.xml", Video::H264, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipod_mpeg4.format.xml", Video::Mpeg4, "320x240", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipod_mpeg4_tv.format.xml", Video::Mpeg4, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodnano5_h264.format.xml", Video::H264, "320x240", "512K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodnano5_mpeg4.format.xml", Video::Mpeg4, "320x240", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodnano5_m4v.format.xml", Video::Mpeg4, "320x240", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodtouch_h264.format.xml", Video::H264, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodtouch_h264_tv.format.xml", Video::H264, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodtouch_mpeg4.format.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodtouch_mpeg4_tv.format.xml", Video::Mpeg4, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"ipodtouch_m4v.format.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    // Apple TV
    {"AppleTV_mpeg4.format.xml", Video::Mpeg4, "640x480", "2000K", "30", Audio::Aac, "44100", "160K", "2"},
    {"AppleTV_h264_hd.format.xml", Video::H264, "1280x720", "4000K", "30", Audio::Aac, "44100", "160K", "2"},
    {"AppleTV_h264_normal.format.xml", Video::H264, "720x480", "2000K", "30", Audio::Aac, "44100", "160K", "2"},
    // HD-Video
    {"mov_hd.format.xml", Video::H264, "1280x720", "4000K", "25", Audio::Aac, "48000", "192K", "2"},
    {"asf_hd.format.xml", Video::Wmv, "1280x720", "4000K", "25", Audio::Wma, "44100", "192K", "2"},
    {"avi_hd.format.xml", Video::Mpeg4, "1280x720", "4000K", "25", Audio::Mp3Avi, "48000", "192K", "2"},
    {"divx_hd.format.xml", Video::Mpeg4, "1280x720", "4000K", "25", Audio::Mp3Avi, "48000", "192K", "2"},
    {"h264_hd_mpeg4.format.xml", Video::H264, "1920x1080", "6000K", "25", Audio::Aac, "48000", "192K", "2"},
    {"mpeg2_hd.format.xml", Video::Mpeg2, "1920x1080", "8000K", "25", Audio::Mp2, "48000", "224K", "2"},
    {"mpeg2_ts.format.xml", Video::TsMpeg2, "1920x1080", "8000K", "25", Audio::Ts, "48000", "224K", "2"},
    {"mpeg4_hd.format.xml", Video::Mpeg4, "1280x720", "4000K", "25", Audio::Aac, "48000", "192K", "2"},
    {"wmv_hd.format.xml", Video::Wmv, "1280x720", "4000K", "25", Audio::Wma, "44100", "192K", "2"},
    {"xvid_hd.format.xml", Video::Xvid, "1280x720", "4000K", "25", Audio::Mp3Avi, "48000", "192K", "2"},
    {"mkv_hd.format.xml", Video::H264, "1920x1080", "6000K", "25", Audio::Mkv, "48000", "192K", "2"},
    // XBox360
    {"Xbox_divx.format.xml", Video::Mpeg4, "640x480", "1500K", "30", Audio::Mp3Avi, "44100", "128K", "2"},
    {"Xbox_divx_hd.format.xml", Video::Mpeg4, "1280x720", "4000K", "30", Audio::Mp3Avi, "48000", "192K", "2"},
    {"Xbox_h264_normal.format.xml", Video::H264, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Xbox_h264_hd.format.xml", Video::H264, "1280x720", "4000K", "30", Audio::Aac, "48000", "192K", "2"},
    {"Xbox_mpeg2_normal.format.xml", Video::Mpeg2, "720x480", "4000K", "29.97", Audio::Mp2, "48000", "192K", "2"},
    {"Xbox_mpeg2_hd.format.xml", Video::Mpeg2, "1280x720", "8000K", "29.97", Audio::Mp2, "48000", "224K", "2"},
    {"Xbox_mpeg2_ts_hd.format.xml", Video::TsMpeg2, "1280x720", "8000K", "29.97", Audio::Ts, "48000", "224K", "2"},
    {"Xbox_mpeg4_normal.format.xml", Video::Mpeg4, "640x480", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Xbox_mpeg4_hd.format.xml", Video::Mpeg4, "1280x720", "4000K", "30", Audio::Aac, "48000", "192K", "2"},
    {"Xbox_wmv_normal.format.xml", Video::Wmv, "640x480", "1500K", "30", Audio::Wma, "44100", "128K", "2"},
    {"Xbox_wmv_hd.format.xml", Video::Wmv, "1280x720", "4000K", "30", Audio::Wma, "44100", "192K", "2"},
    {"Xbox_xvid_normal.format.xml", Video::Xvid, "640x480", "1500K", "30", Audio::Mp3Avi, "44100", "128K", "2"},
    {"Xbox_xvid_hd.format.xml", Video::Xvid, "1280x720", "4000K", "30", Audio::Mp3Avi, "48000", "192K", "2"},
    // PSP
    {"psp_h264_mini.format.xml", Video::H264, "320x240", "512K", "29.97", Audio::Aac, "48000", "128K", "2"},
    {"psp_h264_normal.format.xml", Video::H264, "480x272", "768K", "29.97", Audio::Aac, "48000", "128K", "2"},
    {"psp_h264_tv.format.xml", Video::H264, "720x480", "1500K", "29.97", Audio::Aac, "48000", "128K", "2"},
    {"psp_mpeg4.format.xml", Video::Mpeg4, "480x272", "768K", "29.97", Audio::Aac, "48000", "128K", "2"},
    // PS3
    {"ps3_divx_hd.format.xml", Video::Mpeg4, "1280x720", "4000K", "29.97", Audio::Mp3Avi, "48000", "192K", "2"},
    {"ps3_divx_normal.format.xml", Video::Mpeg4, "720x480", "2000K", "29.97", Audio::Mp3Avi, "44100", "128K", "2"},
    {"ps3_h264_hd.format.xml", Video::H264, "1280x720", "4000K", "29.97", Audio::Aac, "48000", "192K", "2"},
    {"ps3_h264_normal.format.xml", Video::H264, "720x480", "2000K", "29.97", Audio::Aac, "48000", "128K", "2"},
    {"ps3_mpeg2_hd.format.xml", Video::Mpeg2, "1280x720", "8000K", "29.97", Audio::Mp2, "48000", "224K", "2"},
    {"ps3_mpeg2_normal.format.xml", Video::Mpeg2, "720x480", "4000K", "29.97", Audio::Mp2, "48000", "192K", "2"},
    {"ps3_mpeg2_ts_hd.format.xml", Video::TsMpeg2, "1280x720", "8000K", "29.97", Audio::Ts, "48000", "224K", "2"},
    {"ps3_wmv_hd.format.xml", Video::Wmv, "1280x720", "4000K", "29.97", Audio::Wma, "44100", "192K", "2"},
    {"ps3_wmv_normal.format.xml", Video::Wmv, "720x480", "2000K", "29.97", Audio::Wma, "44100", "128K", "2"},
    {"ps3_xvid_hd.format.xml", Video::Xvid, "1280x720", "4000K", "29.97", Audio::Mp3Avi, "48000", "192K", "2"},
    {"ps3_xvid_normal.format.xml", Video::Xvid, "720x480", "2000K", "29.97", Audio::Mp3Avi, "44100", "128K", "2"},
    // Wii
    {"wii_avi.format.xml", Video::Mjpeg, "640x480", "3000K", "30", Audio::PcmAvi, "44100", "1411K", "2"},
    {"wii_mov.format.xml", Video::Mjpeg, "640x480", "3000K", "30", Audio::Aac, "44100", "128K", "2"},
    // Mobile Phone
    {"BlackBerry 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"BlackBerry 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"BlackBerry AVI Video avi.xml", Video::Mpeg4, "320x240", "512K", "25", Audio::Mp3Avi, "44100", "128K", "2"},
    {"BlackBerry Bold 9000 mp4.xml", Video::Mpeg4, "480x320", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"BlackBerry Bold 9000 wmv.xml", Video::Wmv, "480x320", "768K", "25", Audio::Wma, "44100", "128K", "2"},
    {"BlackBerry Storm 9500 mp4.xml", Video::Mpeg4, "480x360", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"BlackBerry Storm 9500 wmv.xml", Video::Wmv, "480x360", "768K", "25", Audio::Wma, "44100", "128K", "2"},
    {"BlackBerry Storm 9530 mp4.xml", Video::Mpeg4, "480x360", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"BlackBerry Storm 9530 wmv.xml", Video::Wmv, "480x360", "768K", "25", Audio::Wma, "44100", "128K", "2"},
    {"BlackBerry Storm series mp4.xml", Video::Mpeg4, "480x360", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"BlackBerry Storm series wmv.xml", Video::Wmv, "480x360", "768K", "25", Audio::Wma, "44100", "128K", "2"},
    {"Gphone WMV - Windows Media Video.xml", Video::Wmv, "320x240", "512K", "25", Audio::Wma, "44100", "128K", "2"},
    {"Gphone H.263 3GP Video - Mono.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Gphone H.263 3GP Video - Stereo.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Gphone H.264-MPEG4 AVC Video.xml", Video::H264, "480x320", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"Gphone MPEG4 Video.xml", Video::Mpeg4, "480x320", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"LG MPEG-4 Video mp4.xml", Video::Mpeg4, "320x240", "512K", "25", Audio::Aac, "44100", "128K", "2"},
    {"LG 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"LG 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Mobile Phone 3GPP Video - Stereo 3g2.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Mobile Phone 3GPP Video - Mono 3g2.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Mobile Phone 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Mobile Phone 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Motorola MPEG-4 Video mp4.xml", Video::Mpeg4, "320x240", "512K", "25", Audio::Aac, "44100", "128K", "2"},
    {"Motorola 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Motorola 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Palm Pre Video WMV.xml", Video::Wmv, "480x320", "768K", "25", Audio::Wma, "44100", "128K", "2"},
    {"Palm Pre 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Palm Pre 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Palm Pre Video MPEG-4.xml", Video::Mpeg4, "480x320", "768K", "25", Audio::Aac, "44100", "128K", "2"},
    {"Samsung MPEG-4 Video mp4.xml", Video::Mpeg4, "320x240", "512K", "25", Audio::Aac, "44100", "128K", "2"},
    {"Samsung 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Samsung 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Sony XPERIA X1a MPEG-4 Video.xml", Video::Mpeg4, "800x480", "1000K", "25", Audio::Aac, "44100", "128K", "2"},
    {"Sony Ericsson 3GP Video - Mono 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "32K", "1"},
    {"Sony Ericsson 3GP Video - Stereo 3gp.xml", Video::H263, "176x144", "256K", "15", Audio::Aac3gp, "22050", "64K", "2"},
    {"Sony Ericsson MPEG-4 Video mp4.xml", Video::Mpeg4, "320x240", "512K", "25", Audio::Aac, "44100", "128K", "2"},
    // Android
    {"Android - MPEG Video.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Android(320x240) - H.264 Video.xml", Video::H264, "320x240", "512K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Android(480x320) - H.264 Video.xml", Video::H264, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Android(800x480) - H.264 Video.xml", Video::H264, "800x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Android(854x480) - H.264 Video.xml", Video::H264, "854x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"HTC G2 Magic - MPEG Video.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"HTC Hero - MPEG Video.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"HTC Tattoo - MPEG Video.xml", Video::Mpeg4, "320x240", "512K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Motorola CLIQ - MPEG Video.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Motorola Droid - MPEG Video.xml", Video::Mpeg4, "854x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Nexus One - MPEG Video.xml", Video::Mpeg4, "800x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"SamSung i7500 - MPEG Video.xml", Video::Mpeg4, "480x320", "768K", "30", Audio::Aac, "44100", "128K", "2"},
    // Android Pad
    {"Motorola Xoom - H.264 Video.xml", Video::H264, "1280x800", "2000K", "30", Audio::Aac, "44100", "160K", "2"},
    {"Motorola Xoom - MPEG Video.xml", Video::Mpeg4, "1280x800", "2000K", "30", Audio::Aac, "44100", "160K", "2"},
    {"Samsung P1000 - H.264 Video.xml", Video::H264, "1024x600", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Samsung P1000 - MPEG Video.xml", Video::Mpeg4, "1024x600", "1500K", "30", Audio::Aac, "44100", "128K", "2"},
    // Windows Phone: MP4 holds no WMV, so the "WMV" format carries MPEG-4 too.
    {"Windows Phone 7 - H.264 Video.xml", Video::H264, "800x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Windows Phone 7 - MPEG Video.xml", Video::Mpeg4, "800x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
    {"Windows Phone 7 - WMV Video.xml", Video::Mpeg4, "800x480", "1000K", "30", Audio::Aac, "44100", "128K", "2"},
};

bool isPcm(Audio a)
{
    return a == Audio::PcmAvi || a == Audio::Aiff || a == Audio::Au || a == Audio::Flac ||
           a == Audio::Wav;
}

void writeParameter(QXmlStreamWriter& xml, const char* name, const QString& items,
                    const QString& value)
{
    xml.writeStartElement(QLatin1String(name));
    xml.writeAttribute(QStringLiteral("items"), items);
    xml.writeCharacters(value);
    xml.writeEndElement();
}

// The preset is the default codec; the other choices follow it with the same lists,
// so the default names no later child and the preset's parameters apply.
void writeCodec(QXmlStreamWriter& xml, const char* element, const QStringList& codecs,
                const std::function<void()>& parameters)
{
    xml.writeStartElement(QLatin1String(element));
    xml.writeAttribute(QStringLiteral("default"), codecs.first());
    for (int i = 0; i < codecs.size(); ++i) {
        xml.writeStartElement(i == 0 ? QStringLiteral("preset") : QStringLiteral("codec"));
        xml.writeAttribute(QStringLiteral("name"), codecs.at(i));
        parameters();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

QByteArray document(const Profile& p)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("profile"));
    if (p.video != Video::None) {
        const QString sizes = QLatin1String(p.video == Video::H263 ? kH263Sizes : kSizes);
        writeCodec(xml, "vcodec", videoCodecs(p.video), [&] {
            writeParameter(xml, "size", sizes, QLatin1String(p.size));
            writeParameter(xml, "bitrate", QLatin1String(kVideoBitrates), QLatin1String(p.vbitrate));
            writeParameter(xml, "frame_rate", QLatin1String(kFrameRates), QLatin1String(p.fps));
        });
    }
    const Audio a = p.audio;
    const char* rates = a == Audio::FlvMp3 ? kFlvSampleRates
                        : a == Audio::Ac3  ? kAc3SampleRates
                                           : kSampleRates;
    const char* bitrates = isPcm(a) ? kPcmBitrates : kAudioBitrates;
    const char* channels = a == Audio::Ac3 || a == Audio::Ts || a == Audio::Mkv
                               ? kSurroundChannels
                               : kChannels;
    writeCodec(xml, "acodec", audioCodecs(a), [&] {
        writeParameter(xml, "sample_rate", QLatin1String(rates), QLatin1String(p.sampleRate));
        writeParameter(xml, "bitrate", QLatin1String(bitrates), QLatin1String(p.abitrate));
        writeParameter(xml, "channels", QLatin1String(channels), QLatin1String(p.channels));
    });
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QHash<QString, const Profile*> byFile;
    for (const Profile& p : kProfiles)
        byFile.insert(QString::fromUtf8(p.file), &p);

    // Every catalogue file needs a row here; a missing one fails the build.
    const QStringList files = ProfileCatalogue::profileFiles();
    for (const QString& file : files) {
        if (!byFile.contains(file)) {
            std::fprintf(stderr, "profilegen: no profile for %s\n", qPrintable(file));
            return 1;
        }
    }

    if (args.size() == 2 && args.at(1) == QLatin1String("--list")) {
        QTextStream out(stdout);
        for (int i = 0; i < ProfileCatalogue::kFormatCount; ++i) {
            const ProfileCatalogue::FormatEntry& f = ProfileCatalogue::formats()[i];
            const Profile& p = *byFile.value(QString::fromUtf8(f.profileFile));
            out << f.profileFile << '|' << QString::fromLatin1(f.outputWord).toLower() << '|'
                << videoCodecs(p.video).value(0) << '|' << p.size << '|' << p.vbitrate << '|'
                << p.fps << '|' << audioCodecs(p.audio).first() << '|' << p.sampleRate << '|'
                << p.abitrate << '|' << p.channels << '\n';
        }
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: profilegen RUN_FOLDER | --list\n");
        return 2;
    }
    QDir folder(args.at(1) + QStringLiteral("/profile"));
    folder.mkpath(QStringLiteral("."));
    for (const QString& file : files) {
        QFile out(folder.filePath(file));
        if (!out.open(QIODevice::WriteOnly) || out.write(document(*byFile.value(file))) < 0) {
            std::fprintf(stderr, "profilegen: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
