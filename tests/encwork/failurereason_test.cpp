// The plain words a failed job gives the converter, from what ffmpeg said. They never carry
// the path, which the converter puts in front itself.
#include "failurereason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using encwork::ErrorLine;
namespace failurereason = encwork::failurereason;

namespace {

const char kInput[] = "/media/stick/holiday clip.mp4";
const char kWritten[] = "/home/me/out/.holiday clip.avi.4242.encwork-part";

TEST(FailureReason, NamesWhatWentWrongInPlainWords)
{
    const struct
    {
        const char* name;
        int status;
        std::vector<ErrorLine> lines;
        const char* words;
    } cases[] = {
        {"source gone", 1, {{"", std::string("file:") + kInput + ": No such file or directory"}},
         "the source cannot be read (No such file or directory)"},
        {"source not media", 1,
         {{"[mov,mp4 @ 0x1] ", "moov atom not found"},
          {"", std::string("file:") + kInput + ": Invalid data found when processing input"}},
         "the source cannot be read as video or sound (Invalid data found when processing input)"},
        {"source refused", 1, {{"", std::string(kInput) + ": Permission denied"}},
         "the source cannot be read (Permission denied)"},
        {"output refused", 1, {{"", std::string("file:") + kWritten + ": Permission denied"}},
         "the output folder cannot be written (Permission denied)"},
        {"size refused", 1,
         {{"[h263 @ 0x2] ", "width and height must be a multiple of 4"},
          {"", "Error initializing output stream 0:0 -- Error while opening encoder for output stream "
               "#0:0 - maybe incorrect parameters such as bit_rate, rate, width or height"}},
         "the video codec refused the frame size (width and height must be a multiple of 4)"},
        {"size too large", 1,
         {{"[mpeg1video @ 0x3] ", "MPEG-1 video does not support resolutions above 4095x4095"}},
         "the video codec refused the frame size (MPEG-1 video does not support resolutions above "
         "4095x4095)"},
        {"no encoder", 1, {{"", "Unknown encoder 'libopencore_amrnb'"}},
         "no encoder for this format is available here (Unknown encoder 'libopencore_amrnb')"},
        {"something else", 1, {{"[mp4 @ 0x4] ", "muxer said no"}}, "the conversion failed (muxer said no)"},
        {"nothing said", 69, {}, "the conversion failed (ffmpeg exit status 69)"},
        {"killed", -1, {{"", "anything"}}, "the encoder was ended before the file was done"},
    };
    for (const auto& c : cases) {
        const std::string words = failurereason::forFfmpeg(c.status, c.lines, {kInput}, kWritten);
        EXPECT_EQ(words, c.words) << c.name;
        EXPECT_EQ(words.find(kInput), std::string::npos) << c.name;
    }
}

TEST(FailureReason, RefusedWritesSayWhatTheFolderOrDiskDid)
{
    const struct
    {
        int error;
        const char* words;
    } cases[] = {
        {EACCES, "the output folder cannot be written (Permission denied)"},
        {EROFS, "the output folder cannot be written (Read-only file system)"},
        {ENOENT, "the output folder does not exist (No such file or directory)"},
        {ENOSPC, "the disk is full (No space left on device)"},
        {EFBIG, "the output file grew too large for its disk (File too large)"},
        {EIO, "the output file cannot be written (Input/output error)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failurereason::forWriteError(c.error), c.words) << c.error;
}

}  // namespace
