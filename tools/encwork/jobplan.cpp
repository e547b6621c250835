#include "jobplan.h"

#include "avsscript.h"
#include "failurereason.h"
#include "profiles/audiocodectable.h"
#include "trimcheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

namespace encwork {

const std::vector<CodecChoice>& videoCodecs()
{
    static const std::vector<CodecChoice> table = {
        {"libx264", "libx264"},
        {"mpeg4", "mpeg4"},
        {"msmpeg4", "msmpeg4"},
        {"msmpeg4v1", "msmpeg4v2"},  // ffmpeg decodes v1 but cannot encode it
        {"msmpeg4v2", "msmpeg4v2"},
        {"mpeg1video", "mpeg1video"},
        {"mpeg2video", "mpeg2video"},
        {"wmv1", "wmv1"},
        {"wmv2", "wmv2"},
        {"wmv3", "wmv2"},
        {"h263", "h263"},
        {"h263p", "h263p"},
        {"mjpeg", "mjpeg"},
        {"libxvid", "libxvid"},
        {"flv", "flv"},
    };
    return table;
}

const std::vector<CodecChoice>& audioCodecs()
{
    static const std::vector<CodecChoice> table = [] {
        std::vector<CodecChoice> choices;
        for (const audiocodectable::AudioCodec& codec : audiocodectable::kAudioCodecs)
            choices.push_back({codec.classic, codec.encoder});
        return choices;
    }();
    return table;
}

const std::vector<ContainerChoice>& containers()
{
    static const std::vector<ContainerChoice> table = {
        {"avi", "avi"},   {"asf", "asf"},   {"wmv", "asf"},      {"wma", "asf"},
        {"mp4", "mp4"},   {"m4v", "mp4"},   {"m4a", "ipod"},     {"mov", "mov"},
        {"mpg", "vob"},   {"mpeg", "vob"},  {"ts", "mpegts"},    {"flv", "flv"},
        {"mkv", "matroska"}, {"aac", "adts"}, {"ac3", "ac3"},    {"aiff", "aiff"},
        {"amr", "amr"},   {"au", "au"},     {"flac", "flac"},    {"mp2", "mp2"},
        {"mp3", "mp3"},   {"wav", "wav"},   {"3gp", "3gp"},      {"3g2", "3g2"},
    };
    return table;
}

namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string extensionOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return lower(path.substr(dot + 1));
}

bool allOf(const std::string& text, const char* allowed)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::strchr(allowed, c))
            return false;
    return true;
}

bool isDecimal(const std::string& text)
{
    if (!allOf(text, "0123456789."))
        return false;
    return std::count(text.begin(), text.end(), '.') <= 1 && text != ".";
}

// "768K", "768kbps", "768" and "1.5M" are bit rates in kbit/s or Mbit/s.
std::string bitRate(const std::string& text)
{
    size_t digits = 0;
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
        ++digits;
    const std::string number = text.substr(0, digits);
    if (!isDecimal(number) || std::atof(number.c_str()) <= 0.0)
        return {};
    const std::string unit = lower(text.substr(digits));
    if (unit.empty() || unit == "k" || unit == "kbps" || unit == "kb/s" || unit == "kbit/s")
        return number + "k";
    if (unit == "m" || unit == "mbps")
        return number + "M";
    return {};
}

bool parseSize(const std::string& text, int& width, int& height)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    const std::string w = text.substr(0, x), h = text.substr(x + 1);
    if (!allOf(w, "0123456789") || !allOf(h, "0123456789"))
        return false;
    // Most encoders need even sizes.
    width = std::max(2, std::atoi(w.c_str()) / 2 * 2);
    height = std::max(2, std::atoi(h.c_str()) / 2 * 2);
    return true;
}

bool isRate(const std::string& text)
{
    const auto slash = text.find('/');
    if (slash != std::string::npos)
        return isDecimal(text.substr(0, slash)) && isDecimal(text.substr(slash + 1))
            && std::atof(text.substr(slash + 1).c_str()) > 0.0;
    return isDecimal(text) && std::atof(text.c_str()) > 0.0;
}

bool isAspect(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon != std::string::npos)
        return isDecimal(text.substr(0, colon)) && isDecimal(text.substr(colon + 1))
            && std::atof(text.substr(colon + 1).c_str()) > 0.0;
    return isDecimal(text) && std::atof(text.c_str()) > 0.0;
}

// The rounded NTSC rates the profiles show stand for the exact ones players expect.
std::string exactRate(const std::string& rate)
{
    static const std::map<std::string, std::string> ntsc = {
        {"23.976", "24000/1001"}, {"23.98", "24000/1001"}, {"29.97", "30000/1001"},
        {"59.94", "60000/1001"}};
    const auto it = ntsc.find(rate);
    return it == ntsc.end() ? rate : it->second;
}

std::string number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

const char* lookup(const std::vector<CodecChoice>& table, const std::string& name, bool& known)
{
    for (const CodecChoice& c : table) {
        if (name == c.classic) {
            known = true;
            return c.encoder;
        }
    }
    known = false;
    return "";
}

// The classic list, option by option.
struct Classic
{
    std::map<std::string, std::string> values;
    bool overwrite = false;
    bool noVideo = false;
    bool videoCodecGiven = false;
    std::string videoCodec;
    std::string output;

    bool has(const std::string& key) const { return values.count(key) > 0; }
    std::string value(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

const std::set<std::string>& valueOptions()
{
    static const std::set<std::string> words = {
        "-ss", "-t", "-i", "-cropleft", "-croptop", "-cropright", "-cropbottom", "-s", "-b",
        "-r", "-aspect", "-acodec", "-ar", "-ab", "-ac", "-threads", "-fpre"};
    return words;
}

bool readClassic(const Args& args, Classic& out, std::string& error)
{
    if (args.size() < 3) {
        error = "too few arguments for a job";
        return false;
    }
    out.output = args.back();
    const size_t end = args.size() - 1;
    for (size_t i = 0; i < end; ++i) {
        const std::string& word = args[i];
        if (word == "-y") {
            out.overwrite = true;
        } else if (word == "-vn") {
            out.noVideo = true;
        } else if (word == "-vcodec") {
            out.videoCodecGiven = true;
            // An unknown codec leaves the option without a value.
            if (i + 1 < end && !valueOptions().count(args[i + 1]) && args[i + 1] != "-vcodec")
                out.videoCodec = args[++i];
        } else if (valueOptions().count(word)) {
            if (i + 1 >= end) {
                error = "option " + word + " has no value";
                return false;
            }
            out.values[word] = args[++i];
        } else {
            error = failurereason::withWord("unknown argument", word);
            return false;
        }
    }
    if (!out.has("-i")) {
        error = "no input file (-i)";
        return false;
    }
    return true;
}

int cropValue(const Classic& c, const char* key)
{
    const std::string text = c.value(key);
    return allOf(text, "0123456789") ? std::atoi(text.c_str()) : 0;
}

bool isScriptPath(const std::string& path)
{
    return extensionOf(path) == "avs";
}

// Frames per second of a cover shown as a still picture when the list names no rate.
constexpr char kStillRate[] = "25";

// Cheap quality for encoders whose default bit rate is far too low.
bool needsQualityWithoutBitRate(const std::string& encoder)
{
    static const std::set<std::string> names = {
        "mpeg4", "msmpeg4", "msmpeg4v2", "mpeg1video", "mpeg2video", "wmv1", "wmv2",
        "h263", "h263p", "flv", "mjpeg", "libxvid"};
    return names.count(encoder) > 0;
}

// Device classes by frame size, smallest first; a frame of either orientation fits.
struct H264Class
{
    int width, height;  // largest frame of the class; 0 for every larger frame
    const char* profile;
    const char* level;
    int maxFrameBlocks;       // macroblocks per frame the level allows
    double maxBlocksPerSecond;
    int maxKbps;
};

const H264Class kH264Classes[] = {
    {640, 480, "baseline", "3.0", 1620, 40500, 10000},
    {1280, 720, "main", "3.1", 3600, 108000, 14000},
    {0, 0, "high", "4.1", 8192, 245760, 62500},
};

double rateValue(const std::string& rate)
{
    const auto slash = rate.find('/');
    if (slash == std::string::npos)
        return std::atof(rate.c_str());
    const double below = std::atof(rate.substr(slash + 1).c_str());
    return below > 0.0 ? std::atof(rate.substr(0, slash).c_str()) / below : 0.0;
}

}  // namespace

H264Limits h264LimitsFor(int width, int height)
{
    const H264Class* chosen = &kH264Classes[0];
    for (const H264Class& k : kH264Classes) {
        chosen = &k;
        if (k.width == 0 || (width <= k.width && height <= k.height)
            || (width <= k.height && height <= k.width))
            break;
    }
    H264Limits limits;
    limits.profile = chosen->profile;
    const int blocks = ((width + 15) / 16) * ((height + 15) / 16);
    if (blocks <= 0 || blocks > chosen->maxFrameBlocks)
        return limits;  // x264 names the level such a frame needs
    limits.level = chosen->level;
    limits.maxKbps = chosen->maxKbps;
    const double fastest = chosen->maxBlocksPerSecond / blocks;
    for (const char* rate : {"240", "120", "60", "50", "30", "25", "24", "15", "10", "5", "1"}) {
        if (rateValue(rate) <= fastest) {
            if (rate != std::string("240"))
                limits.maxRate = rate;
            break;
        }
    }
    return limits;
}

Args writingTo(const JobPlan& plan, const std::string& path)
{
    Args args = plan.ffmpegArgs;
    if (args.empty())
        return args;
    args.back() = fileArg(path);
    for (std::string& arg : args) {
        if (arg == "-n")
            arg = "-y";
    }
    return args;
}

std::string muxerFor(const std::string& outputPath, const std::string& videoEncoder)
{
    const std::string ext = extensionOf(outputPath);
    if ((ext == "mpg" || ext == "mpeg") && videoEncoder == "mpeg1video")
        return "mpeg";
    for (const ContainerChoice& c : containers())
        if (ext == c.extension)
            return c.muxer;
    return {};
}

JobPlan planJob(const Args& classicArgs, const std::string& programDir, const SeekPoint& seekPoint,
                const CoverLength& coverLength)
{
    JobPlan plan;
    Classic c;
    if (!readClassic(classicArgs, c, plan.error))
        return plan;
    plan.output = c.output;
    plan.replaces = c.overwrite;

    // Codecs first: a job nobody can encode must not start at all.
    bool known = false;
    std::string videoEncoder;
    if (!c.noVideo && c.videoCodecGiven && !c.videoCodec.empty()) {
        videoEncoder = lookup(videoCodecs(), c.videoCodec, known);
        if (!known) {
            plan.error = failurereason::withWord("unknown video codec", c.videoCodec);
            return plan;
        }
    }
    std::string audioEncoder;
    const std::string audioName = c.value("-acodec");
    if (!audioName.empty()) {
        audioEncoder = lookup(audioCodecs(), audioName, known);
        if (!known) {
            plan.error = failurereason::withWord("unknown audio codec", audioName);
            return plan;
        }
        if (audioEncoder.empty()) {
            plan.error = "no encoder for audio codec " + audioName
                + " (AMR-NB) in this ffmpeg; choose another audio codec";
            return plan;
        }
    }
    const std::string muxer = muxerFor(c.output, videoEncoder);
    if (muxer.empty()) {
        // The job writes under a temporary name, so ffmpeg cannot tell the format from it.
        plan.error = failurereason::withWord("unknown output format", extensionOf(c.output));
        return plan;
    }
    if (muxer == "amr") {
        plan.error = "AMR output needs an AMR-NB encoder, which this ffmpeg lacks";
        return plan;
    }

    // The input: a media file, or a script that names one.
    const std::string input = c.value("-i");
    plan.reads.push_back(input);
    ScriptPlan script;
    const bool isScript = isScriptPath(input);
    if (isScript) {
        std::string why;
        if (!readScriptFile(input, script, why)) {
            plan.error = why;
            return plan;
        }
        plan.reads.push_back(script.videoSource);
        if (script.audioSource != script.videoSource)
            plan.reads.push_back(script.audioSource);
        if (!script.logo.empty()) {
            plan.reads.push_back(script.logo);
            if (access(script.logo.c_str(), R_OK) != 0) {
                plan.error = "the watermark picture cannot be read";
                return plan;
            }
        }
    }

    TimeWindow window = isScript ? script.window : TimeWindow{};
    TimeWindow trim;
    if (!readTrim(c.values, trim, plan.error))
        return plan;
    window.narrow(trim);

    const bool wantVideo = !c.noVideo && (!isScript || script.hasVideo);
    plan.pictureSource = wantVideo ? (isScript ? script.videoSource : input) : std::string();
    plan.soundSource = isScript ? script.audioSource : input;
    plan.spanStart = window.start;
    plan.spanLength = window.length;

    // A song's cover becomes a still picture as long as the song's part the job keeps.
    const double coverSeconds = wantVideo && coverLength ? coverLength(plan.pictureSource) : -1.0;
    const bool still = coverSeconds >= 0.0;
    double stillSeconds = coverSeconds > 0.0 ? std::max(0.0, coverSeconds - window.start) : 0.0;
    if (window.length >= 0.0)
        stillSeconds = stillSeconds > 0.0 ? std::min(stillSeconds, window.length) : window.length;

    // The inputs are read from a place that decodes; what lies before the start is decoded
    // and dropped on the output side, so the kept span starts with its own picture.
    double inputSeek = window.start;
    if (window.start > 0.0 && wantVideo && !still && seekPoint) {
        const double found = seekPoint(plan.pictureSource, window.start);
        if (found >= 0.0)
            inputSeek = std::min(found, window.start);
    }
    const double outputSkip = window.start - inputSeek;

    Args& a = plan.ffmpegArgs;
    // Verbose for ffmpeg's closing count of the frames each input stream decoded.
    a = {"-nostdin", "-hide_banner", "-loglevel", "level+verbose", "-stats"};
    a.push_back(c.overwrite ? "-y" : "-n");

    auto addInput = [&](const std::string& path, bool windowed) {
        if (windowed && inputSeek > 0.0)
            a.insert(a.end(), {"-ss", fixed(inputSeek)});
        a.insert(a.end(), {"-i", fileArg(path)});
        plan.inputs.push_back({path, windowed});
    };

    std::vector<std::string> video;  // filters in order
    int audioInput = 0;
    int logoInput = -1;
    int pictureInput = 0;
    int next = 1;
    // A seek drops a cover, which has no time of its own: it is read again from the start.
    const bool coverInputOfItsOwn = still && inputSeek > 0.0;
    if (isScript) {
        addInput(script.videoSource, true);
        if (script.audioSource != script.videoSource) {
            addInput(script.audioSource, true);
            audioInput = next++;
        }
        if (wantVideo && !script.logo.empty()) {
            addInput(script.logo, false);
            logoInput = next++;
        }
        if (script.frameRate > 0)
            video.push_back("fps=" + std::to_string(script.frameRate));
        if (script.displayRatio > 0.0)
            video.push_back("setdar=" + fixed(script.displayRatio));
        if (script.crop) {
            const std::string l = std::to_string(script.cropLeft), t = std::to_string(script.cropTop);
            const std::string w = script.cropWidth > 0
                ? "min(" + std::to_string(script.cropWidth) + "\\,iw-" + l + ")"
                : "iw-" + l + "-" + std::to_string(-script.cropWidth);
            const std::string h = script.cropHeight > 0
                ? "min(" + std::to_string(script.cropHeight) + "\\,ih-" + t + ")"
                : "ih-" + t + "-" + std::to_string(-script.cropHeight);
            video.push_back("crop=w=" + w + ":h=" + h + ":x=" + l + ":y=" + t);
        }
        if (script.hue != 0.0)
            video.push_back("hue=h=" + number(script.hue));
        if (script.saturation != 1.0 || script.brightness != 0.0 || script.contrast != 1.0) {
            const double s = std::clamp(script.saturation, 0.0, 3.0);
            const double b = std::clamp(script.brightness / 255.0, -1.0, 1.0);
            const double k = std::clamp(script.contrast, -1000.0, 1000.0);
            video.push_back("eq=saturation=" + number(s) + ":brightness=" + number(b)
                            + ":contrast=" + number(k));
        }
        if (script.letterBoxWidth > 0 && script.letterBoxHeight > 0) {
            // Fit the display shape into the box, then fill the rest black.
            const std::string w = std::to_string(script.letterBoxWidth);
            const std::string h = std::to_string(script.letterBoxHeight);
            video.push_back("scale=w=if(gt(dar\\," + w + "/" + h + ")\\," + w + "\\,2*trunc(" + h
                            + "*dar/2)):h=if(gt(dar\\," + w + "/" + h + ")\\,2*trunc(" + w
                            + "/dar/2)\\," + h + ")");
            video.push_back("setsar=1");
            video.push_back("pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2");
        }
    } else {
        addInput(input, true);
    }
    if (coverInputOfItsOwn) {
        addInput(plan.pictureSource, false);
        pictureInput = next++;
    }

    // The output's frame rate; a still picture needs one, its source has none.
    std::string frameRate = isRate(c.value("-r")) ? exactRate(c.value("-r")) : std::string();
    if (still) {
        if (frameRate.empty())
            frameRate = kStillRate;
        const long frames = std::max(1L, long(std::ceil(stillSeconds * rateValue(frameRate) - 1e-6)));
        video.insert(video.begin(), {"loop=loop=" + std::to_string(frames - 1) + ":size=1",
                                     "setpts=N/(" + frameRate + ")/TB"});
    }

    // Crop pairs of the list cut margins off the picture the job reads.
    const int left = cropValue(c, "-cropleft"), top = cropValue(c, "-croptop");
    const int right = cropValue(c, "-cropright"), bottom = cropValue(c, "-cropbottom");
    if (left || top || right || bottom) {
        video.push_back("crop=w=trunc((iw-" + std::to_string(left + right) + ")/2)*2:h=trunc((ih-"
                        + std::to_string(top + bottom) + ")/2)*2:x=" + std::to_string(left / 2 * 2)
                        + ":y=" + std::to_string(top / 2 * 2));
    }
    int width = 0, height = 0;
    std::vector<std::string> afterLogo;
    if (parseSize(c.value("-s"), width, height))
        afterLogo.push_back("scale=" + std::to_string(width) + ":" + std::to_string(height));
    else if (still)
        afterLogo.push_back("scale=trunc(iw/2)*2:trunc(ih/2)*2");  // covers come in any size

    auto join = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& p : parts)
            out += (out.empty() ? "" : ",") + p;
        return out;
    };

    if (wantVideo) {
        if (isScript) {
            std::string graph = "[" + std::to_string(pictureInput) + ":v:0]"
                + (video.empty() ? std::string("null") : join(video));
            if (logoInput >= 0) {
                graph += "[main];[main][" + std::to_string(logoInput)
                    + ":v:0]overlay=x=max(0\\,main_w-overlay_w-10):y=max(0\\,main_h-overlay_h-10)";
            }
            if (!afterLogo.empty())
                graph += "," + join(afterLogo);
            graph += "[video]";
            a.insert(a.end(), {"-filter_complex", graph, "-map", "[video]"});
        } else {
            video.insert(video.end(), afterLogo.begin(), afterLogo.end());
            if (still)
                a.insert(a.end(), {"-map", std::to_string(pictureInput) + ":v:0", "-map", "0:a:0?"});
            if (!video.empty())
                a.insert(a.end(), {"-vf", join(video)});
        }
        // A cover's mark would make the picture a cover again, which most containers refuse
        // for anything but a JPEG or PNG.
        if (still)
            a.insert(a.end(), {"-disposition:v:0", "default"});
    }
    if (isScript)
        a.insert(a.end(), {"-map", std::to_string(audioInput) + ":a:0?"});
    if (outputSkip > 0.0)
        a.insert(a.end(), {"-ss", fixed(outputSkip)});
    if (window.length >= 0.0)
        a.insert(a.end(), {"-t", fixed(window.length)});

    if (!wantVideo) {
        a.push_back("-vn");
    } else {
        if (!videoEncoder.empty())
            a.insert(a.end(), {"-c:v", videoEncoder});
        const std::string rate = bitRate(c.value("-b"));
        if (!rate.empty())
            a.insert(a.end(), {"-b:v", rate});
        else if (needsQualityWithoutBitRate(videoEncoder))
            a.insert(a.end(), {"-q:v", "3"});
        H264Limits h264;
        if (videoEncoder == "libx264") {
            int w = width, h = height;
            if (w == 0 && isScript && script.letterBoxWidth > 0 && script.letterBoxHeight > 0) {
                w = script.letterBoxWidth;
                h = script.letterBoxHeight;
            }
            h264 = w > 0 ? h264LimitsFor(w, h) : H264Limits{"high", "", "", 0};
        }
        if (!frameRate.empty()) {
            if (!h264.maxRate.empty() && rateValue(frameRate) > rateValue(h264.maxRate))
                frameRate = h264.maxRate;
            a.insert(a.end(), {"-r", frameRate});
        } else if (!h264.maxRate.empty()) {
            a.insert(a.end(), {"-fpsmax", h264.maxRate});
        } else if ((videoEncoder == "mpeg1video" || videoEncoder == "mpeg2video") && isScript)
            a.insert(a.end(), {"-r", "25"});  // MPEG-1/2 have no 21 frames per second
        if (isAspect(c.value("-aspect")))
            a.insert(a.end(), {"-aspect", c.value("-aspect")});
        if (videoEncoder == "libx264") {
            a.insert(a.end(), {"-pix_fmt", "yuv420p"});  // players expect 4:2:0
            // Devices decode only the profile and level their frame size calls for.
            a.insert(a.end(), {"-profile:v", h264.profile});
            if (!h264.level.empty())
                a.insert(a.end(), {"-level", h264.level});
            if (h264.maxKbps > 0) {
                const std::string kbps = std::to_string(h264.maxKbps) + "k";
                a.insert(a.end(), {"-maxrate", kbps, "-bufsize", kbps});
            }
        }
        if (allOf(c.value("-threads"), "0123456789"))
            a.insert(a.end(), {"-threads", c.value("-threads")});
        if (c.has("-fpre") && videoEncoder == "libx264") {
            std::string preset = c.value("-fpre");
            if (!preset.empty() && preset.front() != '/' && access(preset.c_str(), R_OK) != 0)
                preset = programDir + "/" + preset;
            if (access(preset.c_str(), R_OK) == 0)
                a.insert(a.end(), {"-fpre", preset});
        }
    }

    if (!audioEncoder.empty())
        a.insert(a.end(), {"-c:a", audioEncoder});
    std::string sampleRate = c.value("-ar");
    while (!sampleRate.empty() && !std::isdigit(static_cast<unsigned char>(sampleRate.back())))
        sampleRate.pop_back();  // "44100 Hz"
    if (allOf(sampleRate, "0123456789") && std::atoi(sampleRate.c_str()) > 0)
        a.insert(a.end(), {"-ar", sampleRate});
    const std::string audioRate = bitRate(c.value("-ab"));
    if (!audioRate.empty())
        a.insert(a.end(), {"-b:a", audioRate});
    const std::string channels = c.value("-ac");
    if (allOf(channels, "0123456789") && std::atoi(channels.c_str()) > 0)
        a.insert(a.end(), {"-ac", channels});

    if (!muxer.empty())
        a.insert(a.end(), {"-f", muxer});
    a.push_back(fileArg(c.output));
    return plan;
}

std::string fixed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

std::string fileArg(const std::string& path)
{
    return "file:" + path;
}

}  // namespace encwork
