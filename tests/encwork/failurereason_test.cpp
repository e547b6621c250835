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

// ffmpeg prints paths raw: one holding a line end splits ffmpeg's line there, so a line may
// hold a piece of it. The words name the file instead, whole or in pieces, and hold no
// control character; only where ffmpeg prints a path, never inside its own words.
TEST(FailureReason, WordsNameTheFileNeverItsPath)
{
    const std::string folder = "/media/stick/a\nencwork: failed: b";
    const std::string input = folder + "/clip\tone.mp4";
    const std::string written = "/home/me/out\rencwork: failed: c/.out.avi.4242.encwork-part";
    const struct
    {
        const char* name;
        std::vector<std::string> inputs;
        ErrorLine line;
        const char* words;
    } cases[] = {
        {"source split", {input}, {"", "file:/media/stick/a"}, "the source cannot be read"},
        {"source split, quoted last", {input}, {"", "Error opening input file file:/media/stick/a"},
         "the conversion failed (Error opening input file the source)"},
        {"source whole, quoted last", {input}, {"[in#0 @ 0x1] ", "Error opening input file file:" + input + "."},
         "the conversion failed (Error opening input file the source.)"},
        {"output piece", {input}, {"[out#0/avi @ 0x5] ", "Error opening output file:/home/me/out"},
         "the conversion failed (Error opening output the output file)"},
        {"output whole", {input}, {"", "file:" + written + ": Permission denied"},
         "the output folder cannot be written (Permission denied)"},
        {"script, picture and source", {"/s/a.avs", "/s/logo.png", input},
         {"", "/s/logo.png: Invalid data found when processing input"},
         "the source cannot be read as video or sound (Invalid data found when processing input)"},
        {"output quoted", {input}, {"", "Unable to find a suitable output format for '" + written + "'"},
         "the conversion failed (Unable to find a suitable output format for 'the output file')"},
        // A short name that is also one of ffmpeg's words is named only where ffmpeg prints a path.
        {"a short name after file:", {"in"}, {"", "Error opening input file file:in."},
         "the conversion failed (Error opening input file the source.)"},
        {"input", {"input"}, {"", "file:input: Invalid data found when processing input"},
         "the source cannot be read as video or sound (Invalid data found when processing input)"},
        {"data", {"data"}, {"", "data: Invalid data found when processing input"},
         "the source cannot be read as video or sound (Invalid data found when processing input)"},
        {"Invalid", {"Invalid"}, {"", "file:Invalid: Invalid data found when processing input"},
         "the source cannot be read as video or sound (Invalid data found when processing input)"},
        {"quoted short name", {"input"}, {"", "Error opening input 'input': Invalid argument"},
         "the conversion failed (Error opening input 'the source': Invalid argument)"},
        {"unquoted short name", {"in"}, {"", "Error opening input file in."},
         "the conversion failed (Error opening input file in.)"},
        {"control characters", {input}, {"[mp4 @ 0x4] ", "muxer said\x1b[31m no\r"},
         "the conversion failed (muxer said [31m no )"},
    };
    for (const auto& c : cases) {
        const std::string words = failurereason::forFfmpeg(1, {c.line}, c.inputs, written);
        EXPECT_EQ(words, c.words) << c.name;
        EXPECT_EQ(words.find("/media"), std::string::npos) << c.name;
        EXPECT_EQ(words.find("/home"), std::string::npos) << c.name;
        EXPECT_EQ(words.find("encwork"), std::string::npos) << c.name;
    }
}

TEST(FailureReason, ListWordsAreNamedOnlyWhenPlain)
{
    EXPECT_EQ(failurereason::withWord("unknown audio codec", "libvorbis"), "unknown audio codec libvorbis");
    EXPECT_EQ(failurereason::withWord("unknown output format", ""), "unknown output format");
    for (const char* word : {"/home/me/x", "a\nencwork: failed: b", "clip.mp4",
                             "a_word_far_longer_than_any_codec_name_is"})
        EXPECT_EQ(failurereason::withWord("unknown argument", word), "unknown argument") << word;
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
