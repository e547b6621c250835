#include "failurereason.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "jobplan.h"
#include "platform/jobverdict.h"

namespace encwork::failurereason {

namespace {

bool startsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool mentionsAny(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// What the words call the files ffmpeg names.
constexpr char kSourceName[] = "the source";
constexpr char kOutputName[] = "the output file";

// A character that may go on a name: a match with one beside it lies inside a longer name.
bool isPathCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '~';
}

// ffmpeg's words with each path of the job replaced by the name of its file, where ffmpeg
// prints a path: at the start of its line, after "file:", or between quotes. Never inside its
// words, which a short name may spell ("input", "data"). ffmpeg prints a path raw, so one
// that holds a line end splits its line: each piece between line ends counts as the path too.
class PathNames
{
public:
    PathNames(const std::vector<std::string>& inputs, const std::string& written)
    {
        for (const std::string& input : inputs)
            add(input, kSourceName);
        add(written, kOutputName);
        // The longest first: a path that begins another must not take its place.
        std::stable_sort(m_forms.begin(), m_forms.end(),
                         [](const Form& a, const Form& b) { return a.text.size() > b.text.size(); });
    }

    // The text with every path replaced and every control character a space.
    std::string scrub(const std::string& text) const
    {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            const auto form = std::find_if(m_forms.begin(), m_forms.end(), [&](const Form& f) {
                return matchesAt(text, at, f);
            });
            if (form != m_forms.end()) {
                out += form->name;
                at += form->text.size();
            } else {
                out += jobverdict::isControl(text[at]) ? ' ' : text[at];
                ++at;
            }
        }
        return out;
    }

private:
    struct Form
    {
        std::string text;
        const char* name;
        bool asArgument;  // as the job hands it to ffmpeg, which prints it so mid-line too
    };

    void add(const std::string& path, const char* name)
    {
        addForms(path, name);
        // The translator has escaped such a path by the time its line gets here.
        const std::string escaped = jobverdict::escapedPath(loggedPath(path));
        if (escaped != path)
            addForms(escaped, name);
        if (path.find_first_of("\n\r") == std::string::npos)
            return;
        for (size_t from = 0; from <= path.size();) {
            const size_t end = std::min(path.find_first_of("\n\r", from), path.size());
            addForms(path.substr(from, end - from), name);
            from = end + 1;
        }
    }

    void addForms(const std::string& path, const char* name)
    {
        if (path.empty())
            return;
        m_forms.push_back({fileArg(path), name, true});
        m_forms.push_back({path, name, false});
    }

    static bool matchesAt(const std::string& text, size_t at, const Form& form)
    {
        if (text.compare(at, form.text.size(), form.text) != 0)
            return false;
        const size_t end = at + form.text.size();
        const bool endsName = end == text.size() || !isPathCharacter(text[end]);
        if (at == 0)
            return endsName;
        const char before = text[at - 1];
        if (before == '\'' || before == '"')
            return end < text.size() && text[end] == before;
        return form.asArgument && !isPathCharacter(before) && endsName;
    }

    std::vector<Form> m_forms;
};

// Whether a scrubbed line is about the file of this name, as "NAME: reason" or NAME alone,
// and the reason.
bool saidAbout(const std::string& body, const std::string& name, std::string& reason)
{
    if (body == name || startsWith(body, name + ": ")) {
        reason = body.substr(std::min(body.size(), name.size() + 2));
        return true;
    }
    return false;
}

// " (reason)", or nothing for no reason.
std::string inParentheses(const std::string& reason)
{
    return reason.empty() ? std::string() : " (" + reason + ")";
}

bool isRefusedWrite(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// An encoder's own complaint, as "[h263 @ 0x...] ": the name before " @ ".
bool fromEncoder(const ErrorLine& line)
{
    return startsWith(line.context, "[") && line.context.find(" @ ") != std::string::npos;
}

constexpr size_t kLongestWord = 32;

bool isPlainWord(const std::string& word)
{
    return !word.empty() && word.size() <= kLongestWord
        && std::all_of(word.begin(), word.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
}

}  // namespace

std::string withWord(const std::string& words, const std::string& word)
{
    return isPlainWord(word) ? words + " " + word : words;
}

std::string forWriteError(int error)
{
    const std::string why = std::strerror(error);
    if (error == EEXIST)
        return "a file of the output's name exists already";
    if (error == ENOSPC || error == EDQUOT)
        return "the disk is full (" + why + ")";
    if (error == EFBIG)
        return "the output file grew too large for its disk (" + why + ")";
    if (isRefusedWrite(error))
        return "the output folder cannot be written (" + why + ")";
    if (error == ENOENT || error == ENOTDIR)
        return "the output folder does not exist (" + why + ")";
    return "the output file cannot be written (" + why + ")";
}

std::string forFfmpeg(int status, const std::vector<ErrorLine>& lines,
                      const std::vector<std::string>& inputs, const std::string& written)
{
    if (status < 0)
        return "the encoder was ended before the file was done";
    // Only ever quoted without the paths in them.
    const PathNames names(inputs, written);
    std::vector<ErrorLine> said;
    for (const ErrorLine& line : lines)
        said.push_back({line.context, names.scrub(line.body)});
    for (const ErrorLine& line : said) {
        std::string reason;
        if (saidAbout(line.body, kSourceName, reason)) {
            if (mentionsAny(reason, {"Invalid data", "could not find codec parameters"}))
                return "the source cannot be read as video or sound" + inParentheses(reason);
            return "the source cannot be read" + inParentheses(reason);
        }
        if (saidAbout(line.body, kOutputName, reason)) {
            if (mentionsAny(reason, {"Permission denied", "Read-only file system", "Operation not permitted"}))
                return "the output folder cannot be written" + inParentheses(reason);
            return "the output file cannot be written" + inParentheses(reason);
        }
    }
    // An encoder that refuses its settings says why in its own words first.
    for (const ErrorLine& line : said) {
        if (!fromEncoder(line))
            continue;
        if (mentionsAny(line.body, {"resolution", "width", "height", "picture size", "dimensions"}))
            return "the video codec refused the frame size (" + line.body + ")";
        if (mentionsAny(line.body, {"sample rate", "channel", "bit rate", "bitrate", "frame rate",
                                    "time base"}))
            return "the codec refused the settings (" + line.body + ")";
    }
    for (const ErrorLine& line : said) {
        if (mentionsAny(line.body, {"Unknown encoder", "Automatic encoder selection failed"}))
            return "no encoder for this format is available here (" + line.body + ")";
        if (mentionsAny(line.body, {"Error while opening encoder", "Error initializing output stream"}))
            return "the codec refused the settings (" + line.body + ")";
    }
    if (!said.empty())
        return "the conversion failed (" + said.back().body + ")";
    return "the conversion failed (ffmpeg exit status " + std::to_string(status) + ")";
}

std::string loggedPath(std::string path)
{
    for (char& c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x08 || (byte > 0x0d && byte < 0x20))
            c = '?';
    }
    return path;
}

}  // namespace encwork::failurereason
