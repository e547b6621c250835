#pragma once

// The audio codecs the profiles name, in plain C++ so that the encoder reads the same table
// as the converter: a profile's display text gives the classic name the converter puts after
// "-acodec", and the encoder turns that name into the one Debian's ffmpeg knows.

namespace audiocodectable {

struct AudioCodec
{
    const char* classic;   // the name after "-acodec"
    const char* encoder;   // ffmpeg's encoder; empty when Debian's ffmpeg has none
    const char* texts[4];  // the display texts that choose it, matched whole and case-sensitively
};

inline constexpr AudioCodec kAudioCodecs[] = {
    {"libmp3lame", "libmp3lame", {"mp3", "MP3"}},
    {"libfaac", "aac", {"MPEG-4 AAC", "libfaac", "mpeg4aac", "AAC"}},
    {"mp2", "mp2", {"mp2"}},
    {"ac3", "ac3", {"ac3"}},
    {"pcm_s16le", "pcm_s16le", {"pcm_s16le"}},
    {"pcm_s16be", "pcm_s16be", {"pcm_s16be"}},
    {"pcm_alaw", "pcm_alaw", {"pcm_alaw"}},
    {"pcm_mulaw", "pcm_mulaw", {"pcm_mulaw"}},
    {"pcm_s8", "pcm_s8", {"pcm_s8"}},
    {"pcm_u8", "pcm_u8", {"pcm_u8"}},
    {"adpcm_ms", "adpcm_ms", {"adpcm_ms"}},
    {"adpcm_ima_wav", "adpcm_ima_wav", {"adpcm_ima_wav"}},
    {"wmav1", "wmav1", {"Windows Media Audio V7"}},
    {"wmav2", "wmav2", {"Windows Media Audio V8"}},
    {"libopencore_amrnb", "", {"libamr_nb", "AMR", "amr"}},
    {"flac", "flac", {"flac"}},
};

}  // namespace audiocodectable
