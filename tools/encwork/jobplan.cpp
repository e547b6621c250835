#include "jobplan.h"

#include "avsscript.h"
#include "classiclist.h"
#include "failurereason.h"
#include "mediacheck.h"
#include "profiles/audiocodectable.h"
#include "streamcheck.h"
#include "trimcheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

bool keepsMovingPictures(const std::string& muxer)
{
    static const std::set<std::string> moving = {"avi", "asf", "mp4", "mov", "vob", "mpeg",
                                                 "mpegts", "flv", "matroska", "3gp", "3g2"};
    return moving.count(muxer) != 0;
}

namespace {

std::string extensionOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return lower(path.substr(dot + 1));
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

// Null for a name the table does not know.
const CodecChoice* lookup(const std::vector<CodecChoice>& table, const std::string& name)
{
    for (const CodecChoice& c : table)
        if (name == c.classic)
            return &c;
    return nullptr;
}

bool isScriptPath(const std::string& path)
{
    return extensionOf(path) == "avs";
}

// How far past a late picture's start ffmpeg looks for its streams: as far as it looks from
// an input's start by default.
constexpr double kLookPastPicture = 5.0;
// The most ffmpeg reads while it looks that far: the sound before a picture that starts
// minutes late, with room to spare. The time is what ends the look.
constexpr long long kLookBytes = 1LL << 30;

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

namespace {

// What the first steps learn of a job; the later ones write ffmpeg's arguments from it.
struct Job
{
    Classic list;
    std::string videoEncoder;
    std::string audioEncoder;
    std::string muxer;
    std::string input;  // the list's input: media, or a script that names it
    bool isScript = false;
    ScriptPlan script;
    TimeWindow window;  // the part of the sources the job keeps
    bool wantVideo = false;
    bool still = false;  // the picture is a song's cover
    double stillSeconds = 0.0;
    double inputSeek = 0.0;  // where the windowed inputs start decoding
    Source media;            // the picture's input (or the sound's, without one) as it is read
    Source soundMedia;       // a script's sound of its own
    // How far into the picture's input, read from its start, ffmpeg looks for its streams; 0
    // for as far as it does by default.
    double lookSeconds = 0.0;
};

// ffmpeg's input numbers of what the maps and the graph name.
struct InputNumbers
{
    int picture = 0;
    int sound = 0;
    int logo = -1;
};

bool chooseVideoEncoder(Job& job, std::string& error)
{
    const Classic& c = job.list;
    if (c.noVideo || !c.videoCodecGiven || c.videoCodec.empty())
        return true;
    const CodecChoice* choice = lookup(videoCodecs(), c.videoCodec);
    if (!choice) {
        error = failurereason::withWord("unknown video codec", c.videoCodec);
        return false;
    }
    job.videoEncoder = choice->encoder;
    return true;
}

bool chooseAudioEncoder(Job& job, std::string& error)
{
    const std::string name = job.list.value("-acodec");
    if (name.empty())
        return true;
    const CodecChoice* choice = lookup(audioCodecs(), name);
    if (!choice) {
        error = failurereason::withWord("unknown audio codec", name);
        return false;
    }
    job.audioEncoder = choice->encoder;
    if (job.audioEncoder.empty()) {
        error = "no encoder for audio codec " + name + " (AMR-NB) in this ffmpeg; choose another audio codec";
        return false;
    }
    return true;
}

bool chooseMuxer(Job& job, std::string& error)
{
    job.muxer = muxerFor(job.list.output, job.videoEncoder);
    if (job.muxer.empty()) {
        // The job writes under a temporary name, so ffmpeg cannot tell the format from it.
        error = failurereason::withWord("unknown output format", extensionOf(job.list.output));
        return false;
    }
    if (job.muxer == "amr") {
        error = "AMR output needs an AMR-NB encoder, which this ffmpeg lacks";
        return false;
    }
    return true;
}

bool chooseCodecs(Job& job, std::string& error)
{
    return chooseVideoEncoder(job, error) && chooseAudioEncoder(job, error) && chooseMuxer(job, error);
}

// The input: a media file, or a script that names one.
bool openInput(Job& job, JobPlan& plan)
{
    job.input = job.list.value("-i");
    plan.reads.push_back(job.input);
    job.isScript = isScriptPath(job.input);
    if (!job.isScript)
        return true;
    if (!readScriptFile(job.input, job.script, plan.error))
        return false;
    const ScriptPlan& script = job.script;
    plan.reads.push_back(script.videoSource);
    if (script.audioSource != script.videoSource)
        plan.reads.push_back(script.audioSource);
    if (script.logo.empty())
        return true;
    plan.reads.push_back(script.logo);
    if (access(script.logo.c_str(), R_OK) != 0) {
        plan.error = "the watermark picture cannot be read";
        return false;
    }
    return true;
}

// The span: the script's trim narrowed by the list's, and the media the output holds.
bool readSpan(Job& job, JobPlan& plan)
{
    job.window = job.isScript ? job.script.window : TimeWindow{};
    TimeWindow trim;
    if (!readTrim(job.list.values, trim, plan.error))
        return false;
    job.window.narrow(trim);
    job.wantVideo = !job.list.noVideo && (!job.isScript || job.script.hasVideo);
    const std::string& media = job.isScript ? job.script.videoSource : job.input;
    plan.pictureSource = job.wantVideo ? media : std::string();
    plan.soundSource = job.isScript ? job.script.audioSource : job.input;
    plan.spanStart = job.window.start;
    plan.spanLength = job.window.length;
    return true;
}

// A song's cover becomes a still picture as long as the song's part the job keeps.
void planCover(Job& job, const std::string& picture, const CoverLength& coverLength)
{
    const double coverSeconds = job.wantVideo && coverLength ? coverLength(picture) : -1.0;
    job.still = coverSeconds >= 0.0;
    job.stillSeconds = coverSeconds > 0.0 ? std::max(0.0, coverSeconds - job.window.start) : 0.0;
    if (job.window.length >= 0.0)
        job.stillSeconds = job.stillSeconds > 0.0 ? std::min(job.stillSeconds, job.window.length)
                                                  : job.window.length;
}

// The inputs are read from a place that decodes; what lies before the start is decoded
// and dropped on the output side, so the kept span starts with its own picture. A source
// whose picture starts after the trim's start is read from its beginning: a seek follows
// the picture and would land on its first key frame, past the sound before it. Until the
// picture starts there is only sound to decode, so that costs little.
//
// ffmpeg learns a stream's picture size from its first pictures, and looks for them only
// within the first seconds of the input: a picture that starts later would be left out. It
// is told to look past the picture's start, where that lies within the span; it stops looking
// as soon as every stream is known.
void planSeek(Job& job, const SeekPoint& seekPoint, const PictureStart& pictureStart)
{
    const Source& media = job.media;
    job.inputSeek = job.window.start;
    if (job.window.start <= 0.0 || job.still || !seekPoint)
        return;
    // A job without the picture needs no key frame, only where the picture starts. Clips in
    // a row start their pictures with their sound.
    if (!job.wantVideo) {
        if (!media.movie() && pictureStartsAfter(media.path, job.window.start))
            job.inputSeek = 0.0;
        return;
    }
    const double found = seekPoint(media, job.window.start);
    if (found == kPictureStartsLater) {
        job.inputSeek = 0.0;
        const double picture = pictureStart && !media.movie() ? pictureStart(media.path, job.window.start) : -1.0;
        const bool withinSpan = job.window.length < 0.0 || picture < job.window.start + job.window.length;
        if (picture >= 0.0 && withinSpan)
            job.lookSeconds = picture + kLookPastPicture;
    } else if (found >= 0.0)
        job.inputSeek = std::min(found, job.window.start);
}

// Returns the input's number. lookSeconds as in Job.
int addInput(JobPlan& plan, const Source& source, bool withSpan, double seek, double lookSeconds = 0.0)
{
    const bool sought = withSpan && seek > 0.0;
    if (sought)
        plan.ffmpegArgs.insert(plan.ffmpegArgs.end(), {"-ss", fixed(seek)});
    if (lookSeconds > 0.0) {
        const auto micros = static_cast<long long>(std::ceil(lookSeconds * 1e6));
        plan.ffmpegArgs.insert(plan.ffmpegArgs.end(), {"-analyzeduration", std::to_string(micros), "-probesize",
                                                       std::to_string(kLookBytes)});
    }
    const Args input = inputArgs(source);
    plan.ffmpegArgs.insert(plan.ffmpegArgs.end(), input.begin(), input.end());
    const Reading reading = source.movie() ? Reading::Clips : sought ? Reading::Seek : Reading::FromStart;
    plan.inputs.push_back({source.path, withSpan, reading, source.clips});
    return int(plan.inputs.size()) - 1;
}

InputNumbers addInputs(const Job& job, JobPlan& plan)
{
    InputNumbers numbers;
    const ScriptPlan& script = job.script;
    addInput(plan, job.media, true, job.inputSeek, job.lookSeconds);
    if (job.isScript && script.audioSource != script.videoSource)
        numbers.sound = addInput(plan, job.soundMedia, true, job.inputSeek);
    if (job.isScript && job.wantVideo && !script.logo.empty())
        numbers.logo = addInput(plan, Source{script.logo}, false, 0.0);
    // A seek drops a cover, which has no time of its own: it is read again from the start.
    if (job.still && job.inputSeek > 0.0)
        numbers.picture = addInput(plan, Source{plan.pictureSource}, false, 0.0);
    return numbers;
}

// The output's frame rate as the list names it; a still picture needs one, its source has none.
std::string frameRateOf(const Job& job)
{
    const std::string rate = job.list.value("-r");
    if (isRate(rate))
        return exactRate(rate);
    return job.still ? kStillRate : std::string();
}

std::string scriptCrop(const ScriptPlan& script)
{
    const std::string l = std::to_string(script.cropLeft), t = std::to_string(script.cropTop);
    const std::string w = script.cropWidth > 0
        ? "min(" + std::to_string(script.cropWidth) + "\\,iw-" + l + ")"
        : "iw-" + l + "-" + std::to_string(-script.cropWidth);
    const std::string h = script.cropHeight > 0
        ? "min(" + std::to_string(script.cropHeight) + "\\,ih-" + t + ")"
        : "ih-" + t + "-" + std::to_string(-script.cropHeight);
    return "crop=w=" + w + ":h=" + h + ":x=" + l + ":y=" + t;
}

std::string scriptTweak(const ScriptPlan& script)
{
    const double s = std::clamp(script.saturation, 0.0, 3.0);
    const double b = std::clamp(script.brightness / 255.0, -1.0, 1.0);
    const double k = std::clamp(script.contrast, -1000.0, 1000.0);
    return "eq=saturation=" + number(s) + ":brightness=" + number(b) + ":contrast=" + number(k);
}

// Fit the display shape into the box, then fill the rest black.
std::vector<std::string> letterBox(const ScriptPlan& script)
{
    const std::string w = std::to_string(script.letterBoxWidth);
    const std::string h = std::to_string(script.letterBoxHeight);
    return {"scale=w=if(gt(dar\\," + w + "/" + h + ")\\," + w + "\\,2*trunc(" + h + "*dar/2)):h=if(gt(dar\\," + w
                + "/" + h + ")\\,2*trunc(" + w + "/dar/2)\\," + h + ")",
            "setsar=1", "pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2"};
}

bool hasLetterBox(const ScriptPlan& script)
{
    return script.letterBoxWidth > 0 && script.letterBoxHeight > 0;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The picture filters a script asks for, in the order it applies them.
std::vector<std::string> scriptFilters(const ScriptPlan& script)
{
    std::vector<std::string> filters;
    if (script.frameRate > 0)
        filters.push_back("fps=" + std::to_string(script.frameRate));
    if (script.displayRatio > 0.0)
        filters.push_back("setdar=" + fixed(script.displayRatio));
    if (script.crop)
        filters.push_back(scriptCrop(script));
    if (script.hue != 0.0)
        filters.push_back("hue=h=" + number(script.hue));
    if (script.saturation != 1.0 || script.brightness != 0.0 || script.contrast != 1.0)
        filters.push_back(scriptTweak(script));
    if (hasLetterBox(script))
        append(filters, letterBox(script));
    return filters;
}

// Crop pairs of the list cut margins off the picture the job reads; empty for none.
std::string listCrop(const Classic& c)
{
    const int left = cropValue(c, "-cropleft"), top = cropValue(c, "-croptop");
    const int right = cropValue(c, "-cropright"), bottom = cropValue(c, "-cropbottom");
    if (!left && !top && !right && !bottom)
        return {};
    return "crop=w=trunc((iw-" + std::to_string(left + right) + ")/2)*2:h=trunc((ih-"
        + std::to_string(top + bottom) + ")/2)*2:x=" + std::to_string(left / 2 * 2)
        + ":y=" + std::to_string(top / 2 * 2);
}

// The picture's filters before a watermark goes on: a cover's repeats, the script's, the list's crop.
std::vector<std::string> filtersBeforeLogo(const Job& job, const std::string& frameRate)
{
    std::vector<std::string> filters;
    if (job.still) {
        const long frames = std::max(1L, long(std::ceil(job.stillSeconds * rateValue(frameRate) - 1e-6)));
        filters = {"loop=loop=" + std::to_string(frames - 1) + ":size=1", "setpts=N/(" + frameRate + ")/TB"};
    }
    if (job.isScript)
        append(filters, scriptFilters(job.script));
    const std::string crop = listCrop(job.list);
    if (!crop.empty())
        filters.push_back(crop);
    return filters;
}

std::vector<std::string> filtersAfterLogo(const Job& job)
{
    int width = 0, height = 0;
    if (parseSize(job.list.value("-s"), width, height))
        return {"scale=" + std::to_string(width) + ":" + std::to_string(height)};
    if (job.still)
        return {"scale=trunc(iw/2)*2:trunc(ih/2)*2"};  // covers come in any size
    return {};
}

std::string joined(const std::vector<std::string>& filters)
{
    std::string out;
    for (const std::string& f : filters)
        out += (out.empty() ? "" : ",") + f;
    return out;
}

std::string scriptGraph(const Job& job, const InputNumbers& inputs, const std::string& frameRate)
{
    const std::vector<std::string> filters = filtersBeforeLogo(job, frameRate);
    std::string graph = "[" + std::to_string(inputs.picture) + ":v:0]"
        + (filters.empty() ? std::string("null") : joined(filters));
    if (inputs.logo >= 0) {
        graph += "[main];[main][" + std::to_string(inputs.logo)
            + ":v:0]overlay=x=max(0\\,main_w-overlay_w-10):y=max(0\\,main_h-overlay_h-10)";
    }
    const std::vector<std::string> afterLogo = filtersAfterLogo(job);
    if (!afterLogo.empty())
        graph += "," + joined(afterLogo);
    return graph + "[video]";
}

// Which picture the output takes and the filters it goes through.
void addPictureGraph(const Job& job, const InputNumbers& inputs, const std::string& frameRate, Args& a)
{
    if (job.isScript) {
        a.insert(a.end(), {"-filter_complex", scriptGraph(job, inputs, frameRate), "-map", "[video]"});
    } else {
        std::vector<std::string> filters = filtersBeforeLogo(job, frameRate);
        append(filters, filtersAfterLogo(job));
        if (job.still)
            a.insert(a.end(), {"-map", std::to_string(inputs.picture) + ":v:0", "-map", "0:a:0?"});
        if (!filters.empty())
            a.insert(a.end(), {"-vf", joined(filters)});
    }
    // A cover's mark would make the picture a cover again, which most containers refuse
    // for anything but a JPEG or PNG.
    if (job.still)
        a.insert(a.end(), {"-disposition:v:0", "default"});
}

// A script's sound may come from a file of its own.
void addScriptSoundMap(const InputNumbers& inputs, Args& a)
{
    a.insert(a.end(), {"-map", std::to_string(inputs.sound) + ":a:0?"});
}

// The part of the decoded inputs the output keeps.
void addOutputSpan(const Job& job, Args& a)
{
    const double outputSkip = job.window.start - job.inputSeek;
    if (outputSkip > 0.0)
        a.insert(a.end(), {"-ss", fixed(outputSkip)});
    if (job.window.length >= 0.0)
        a.insert(a.end(), {"-t", fixed(job.window.length)});
}

// An H.264 output's device limits follow its frame: the list's size, else the script's box.
H264Limits h264For(const Job& job)
{
    int width = 0, height = 0;
    parseSize(job.list.value("-s"), width, height);
    if (width == 0 && job.isScript && hasLetterBox(job.script)) {
        width = job.script.letterBoxWidth;
        height = job.script.letterBoxHeight;
    }
    return width > 0 ? h264LimitsFor(width, height) : H264Limits{"high", "", "", 0};
}

// The output's frame rate, at most what an H.264 level carries at the frame's size.
void addFrameRate(const Job& job, std::string frameRate, const std::string& maxRate, Args& a)
{
    if (!frameRate.empty()) {
        if (!maxRate.empty() && rateValue(frameRate) > rateValue(maxRate))
            frameRate = maxRate;
        a.insert(a.end(), {"-r", frameRate});
    } else if (!maxRate.empty()) {
        a.insert(a.end(), {"-fpsmax", maxRate});
    } else if ((job.videoEncoder == "mpeg1video" || job.videoEncoder == "mpeg2video") && job.isScript)
        a.insert(a.end(), {"-r", "25"});  // MPEG-1/2 have no 21 frames per second
}

void addH264Options(const H264Limits& h264, Args& a)
{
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

// A preset named relative to the run folder is looked for in the program's folder too.
void addPreset(const std::string& named, const std::string& programDir, Args& a)
{
    std::string preset = named;
    if (!preset.empty() && preset.front() != '/' && access(preset.c_str(), R_OK) != 0)
        preset = programDir + "/" + preset;
    if (access(preset.c_str(), R_OK) == 0)
        a.insert(a.end(), {"-fpre", preset});
}

void addPictureCoding(const Job& job, const std::string& frameRate, const std::string& programDir, Args& a)
{
    const Classic& c = job.list;
    const bool h264 = job.videoEncoder == "libx264";
    if (!job.videoEncoder.empty())
        a.insert(a.end(), {"-c:v", job.videoEncoder});
    const std::string rate = bitRate(c.value("-b"));
    if (!rate.empty())
        a.insert(a.end(), {"-b:v", rate});
    else if (needsQualityWithoutBitRate(job.videoEncoder))
        a.insert(a.end(), {"-q:v", "3"});
    const H264Limits limits = h264 ? h264For(job) : H264Limits{};
    addFrameRate(job, frameRate, limits.maxRate, a);
    if (isAspect(c.value("-aspect")))
        a.insert(a.end(), {"-aspect", c.value("-aspect")});
    if (h264)
        addH264Options(limits, a);
    if (allOf(c.value("-threads"), "0123456789"))
        a.insert(a.end(), {"-threads", c.value("-threads")});
    if (c.has("-fpre") && h264)
        addPreset(c.value("-fpre"), programDir, a);
}

void addSoundCoding(const Job& job, Args& a)
{
    const Classic& c = job.list;
    if (!job.audioEncoder.empty())
        a.insert(a.end(), {"-c:a", job.audioEncoder});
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
}

}  // namespace

JobPlan planJob(const Args& classicArgs, const std::string& programDir, const SeekPoint& seekPoint,
                const CoverLength& coverLength, const PictureStart& pictureStart, double pictureFrom)
{
    JobPlan plan;
    Job job;
    if (!readClassic(classicArgs, job.list, plan.error))
        return plan;
    plan.output = job.list.output;
    plan.replaces = job.list.overwrite;
    // Codecs first: a job nobody can encode must not start at all.
    if (!chooseCodecs(job, plan.error) || !openInput(job, plan) || !readSpan(job, plan))
        return plan;
    planCover(job, plan.pictureSource, coverLength);
    // Clips joined end to end are read as one movie, whole or trimmed: a seek by time in the
    // file would land in whichever clip holds that time, and ffmpeg, reading the file from its
    // start, stops after the first clip or puts picture and sound apart.
    const std::string& media = job.isScript ? job.script.videoSource : job.input;
    job.media = job.still ? Source{media} : sourceFor(media);
    if (job.isScript && job.script.audioSource != job.script.videoSource)
        job.soundMedia = sourceFor(job.script.audioSource);
    // Also a job that leaves the picture out: the seek in its source follows the picture.
    planSeek(job, seekPoint, pictureStart);
    if (pictureFrom >= 0.0 && job.wantVideo && job.inputSeek <= 0.0)
        job.lookSeconds = std::max(job.lookSeconds, pictureFrom + kLookPastPicture);

    Args& a = plan.ffmpegArgs;
    // Verbose for ffmpeg's closing count of the frames each input stream decoded.
    a = {"-nostdin", "-hide_banner", "-loglevel", "level+verbose", "-stats", job.list.overwrite ? "-y" : "-n"};
    const InputNumbers inputs = addInputs(job, plan);
    const std::string frameRate = frameRateOf(job);
    if (job.wantVideo)
        addPictureGraph(job, inputs, frameRate, a);
    if (job.isScript)
        addScriptSoundMap(inputs, a);
    addOutputSpan(job, a);
    if (job.wantVideo)
        addPictureCoding(job, frameRate, programDir, a);
    else
        a.push_back("-vn");
    addSoundCoding(job, a);
    a.insert(a.end(), {"-f", job.muxer, fileArg(job.list.output)});
    return plan;
}

Source JobPlan::sourceOf(const std::string& path) const
{
    for (const JobInput& input : inputs) {
        if (input.path == path)
            return input.source();
    }
    return {path};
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
