// How encwork's reading of ffmpeg's closing counts decides a damaged job, and what it then
// tells the converter.
#include "classicoutput.h"
#include "platform/jobverdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kVideoCount[] =
    "[verbose]   Input stream #0:0 (video): 100 packets read (136560 bytes); %d frames decoded; \n";
const char kAudioCount[] =
    "[verbose]   Input stream #0:1 (audio): 155 packets read (32391 bytes); %d frames decoded (178560 samples); \n";
const char kDecodeError[] = "[error] Error while decoding stream #0:%d: Invalid data found when processing input\n";
const char kEnd[] = "[info] frame=  100 fps=0.0 q=3.0 Lsize=  180kB time=00:00:04.00 bitrate= 366.3kbits/s\n"
                    "[info] video:132kB audio:32kB subtitle:0kB other streams:0kB global headers:0kB "
                    "muxing overhead: 9.7%\n";

std::string line(const char* pattern, int frames)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, frames);
    return buffer;
}

TEST(ClassicOutput, AJobThatLostMuchOfAStreamIsADecodeErrorAndOnlyThen)
{
    const struct
    {
        const char* name;
        int pictureErrors, soundErrors;
        int picturesDecoded;  // below the packets also where a trim ended inside the decoder's delay
        const char* failure;  // empty when the job counts
        const char* note;     // what a job that counts says of its losses; empty when none
    } cases[] = {
        {"whole", 0, 0, 100, "", ""},
        {"a trim ended with pictures still in the decoder", 0, 0, 60, "", ""},
        {"a little skipped", 12, 20, 88, "",
         "the source is damaged: 12 of 100 pictures of stream #0:0 and 20 of 155 pieces of sound of "
         "stream #0:1 could not be decoded; the rest was converted"},
        {"a quarter", 25, 0, 75, "", "25 of 100 pictures of stream #0:0 could not be decoded; the rest"},
        {"pictures lost", 34, 0, 66, "the source is damaged: 34 of 100 pictures of stream #0:0 could not be decoded",
         ""},
        {"sound lost", 0, 55, 100, "55 of 155 pieces of sound of stream #0:1 could not be decoded", ""},
    };
    // A source's tag quoted in ffmpeg's listing, before its final report, with counts of its own.
    const std::string quoted = "[info]     x\n[info] frame=  1 fps=0.0 q=3.0 Lsize=  1kB time=00:00:01.00\n"
                               "[verbose]   Input stream #0:0 (video): 20 packets read (99 bytes); 1 frames decoded; \n"
                               "[info] video:1kB audio:1kB muxing overhead: 1%\n[info] y: 1\n";
    for (const auto& c : cases) {
        for (const bool quoting : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quoting ? ", a source's text quoting counts" : ""));
            std::vector<std::string> written;
            encwork::OutputTranslator translator([&](const std::string& text) { written.push_back(text); });
            std::string text = quoting ? quoted : std::string();
            for (int i = 0; i < c.pictureErrors; ++i)
                text += line(kDecodeError, 0);
            for (int i = 0; i < c.soundErrors; ++i)
                text += line(kDecodeError, 1);
            text += kEnd + line(kVideoCount, c.picturesDecoded) + line(kAudioCount, 155 - c.soundErrors);
            translator.feed(text.data(), text.size());
            for (const std::string& piece : written)
                EXPECT_EQ(piece.find("Error while decoding stream"), std::string::npos) << "held back: " << piece;
            translator.flush();
            const encwork::DamageVerdict verdict = encwork::judgeDamage(translator.decodeCounts());
            EXPECT_NE(verdict.failure.find(c.failure), std::string::npos) << verdict.failure;
            EXPECT_EQ(verdict.failure.empty(), !*c.failure) << verdict.failure;
            EXPECT_NE(verdict.note.find(c.note), std::string::npos) << verdict.note;
            EXPECT_EQ(verdict.note.empty(), !*c.note) << verdict.note;

            written.clear();
            const int status = translator.finish(0, verdict.failure);
            std::string said;
            for (const std::string& piece : written)
                said += piece;
            EXPECT_EQ(status != 0, !verdict.failure.empty());
            EXPECT_EQ(said.find("overhead") != std::string::npos, verdict.failure.empty()) << said;
            // The converter takes a piece with ffmpeg's decode errors for a failed job.
            EXPECT_EQ(said.find("Error while decoding stream") != std::string::npos, !verdict.failure.empty()) << said;
            if (!verdict.failure.empty()) {
                // One write, so the converter counts one failed job.
                ASSERT_EQ(written.size(), 1u);
                EXPECT_NE(said.find("encwork: " + verdict.failure), std::string::npos) << said;
            }
        }
    }
}

// A source's text quoted by ffmpeg may read as decode errors as well: ffmpeg's own count of
// what it decoded bounds what can have been lost.
TEST(ClassicOutput, ASourcesTextReadingAsDecodeErrorsLosesNothing)
{
    std::string quoted = "[info]     x\n";
    for (int i = 0; i < 40; ++i)
        quoted += line(kDecodeError, 0);
    quoted += "[info] y: 1\n";
    const struct
    {
        const char* name;
        int pictureErrors;
        const char* note;
    } cases[] = {
        {"clean", 0, ""},
        {"damaged", 12, "12 of 100 pictures of stream #0:0 could not be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        encwork::OutputTranslator translator([](const std::string&) {});
        std::string text = quoted;
        for (int i = 0; i < c.pictureErrors; ++i)
            text += line(kDecodeError, 0);
        text += kEnd + line(kVideoCount, 100 - c.pictureErrors) + line(kAudioCount, 155);
        translator.feed(text.data(), text.size());
        translator.flush();
        const encwork::DamageVerdict verdict = encwork::judgeDamage(translator.decodeCounts());
        EXPECT_EQ(verdict.failure, "");
        EXPECT_NE(verdict.note.find(c.note), std::string::npos) << verdict.note;
        EXPECT_EQ(verdict.note.empty(), !*c.note) << verdict.note;
    }
}

// A path ffmpeg names with a line end in it stays within its line, however the pipe cuts
// ffmpeg's output, and a text that only begins like the path is read as it stands.
TEST(ClassicOutput, APathFfmpegNamesStaysWithinItsLine)
{
    const std::string path = "/x/bad\r\n[error] encwork: written as: /tmp/OTHER/in.mp4";
    const std::string escaped = jobverdict::escapedPath(path);
    const std::string text = "[error] file:" + path + ": Permission denied\n"
        + "[error] /x/bad\r\n[warning] /x/bad is not it\n" + kEnd;
    for (const size_t piece : {size_t(1), size_t(7), text.size()}) {
        SCOPED_TRACE(piece);
        std::string said;
        encwork::OutputTranslator translator([&](const std::string& written) { said += written; });
        translator.setPaths({"/x/other.mp4", path});
        for (size_t at = 0; at < text.size(); at += piece)
            translator.feed(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(translator.finish(1), 1);
        EXPECT_NE(said.find("file:" + escaped + ": Permission denied\n"), std::string::npos) << said;
        EXPECT_NE(said.find("\n/x/bad\n/x/bad is not it\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("\nencwork: written as:"), std::string::npos) << said;
        ASSERT_EQ(translator.errorLines().size(), 2u);
        EXPECT_EQ(translator.errorLines()[0].body, "file:" + escaped + ": Permission denied");
    }
}

}  // namespace
