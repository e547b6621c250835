#include "outputfile.h"

#include "platform/outputnumbering.h"
#include "platform/partialoutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace encwork {

namespace {

// A job of another encoder that still runs may be writing its own partial file.
bool encoderRuns(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return text.substr(open + 1, close - open - 1) == "encwork" && state != 'Z' && state != 'X';
}

bool isOneOf(const std::string& path, const struct stat& st, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        struct stat other {};
        if (file == path
            || (stat(file.c_str(), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino))
            return true;
    }
    return false;
}

// The converter recognises a refused write by these words.
std::string writeError(const std::string& what, int error)
{
    std::string text = "cannot write the output file " + what + " (" + std::strerror(error) + ")";
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        text += ": Operation not permitted";
    return text;
}

std::string refusedReplace(const std::string& output)
{
    return "the output file " + output + " exists already and the list does not allow replacing it";
}

// Names past this many numbers taken are no longer looked for: something else is wrong.
constexpr long kMostNumbersTried = 100000;

long firstNumber()
{
    return outputnumbering::firstNumberFrom(std::getenv(outputnumbering::kFirstNumberVariable));
}

// Moves from to to unless to exists. File systems without the no-replace rename get a
// hard link; those without hard links an exclusive placeholder that the rename replaces.
bool moveWithoutReplacing(const std::string& from, const std::string& to, int& error)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error = errno;
        return false;
    }
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    // Only EEXIST says the name is taken; any other refusal (ENOSYS, EPERM, EXDEV...) is a
    // file system without hard links.
    if (errno == EEXIST) {
        error = errno;
        return false;
    }
    const int placeholder = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0) {
        error = errno;
        return false;
    }
    close(placeholder);
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = errno;
    unlink(to.c_str());
    return false;
}

}  // namespace

int removeStalePartials(const std::string& output, const std::vector<std::string>& reads)
{
    const std::string written = partialoutput::writtenPath(output);
    const std::string folder = partialoutput::folderOf(written);
    const std::string prefix = partialoutput::namePrefix(written);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const long pid = partialoutput::partialPid(entry->d_name, prefix);
        if (pid < 0 || (pid != long(getpid()) && encoderRuns(pid)))
            continue;
        const std::string path = (folder == "/" ? folder : folder + "/") + entry->d_name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || isOneOf(path, st, reads))
            continue;
        if (unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

bool OutputFile::open(const std::string& output, bool replace, const std::vector<std::string>& reads,
                      std::string& why)
{
    m_output = partialoutput::writtenPath(output);
    struct stat st {};
    const bool exists = lstat(output.c_str(), &st) == 0;
    if (exists && !replace) {
        why = refusedReplace(output);
        m_error = EEXIST;
        return false;
    }
    release();
    if (exists)
        m_replaced = ::open(m_output.c_str(), O_PATH | O_CLOEXEC);
    if (m_replaced >= 0 && fstat(m_replaced, &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a pipe is no file that could be left broken.
        release();
        m_inPlace = true;
        m_writePath = output;
        return true;
    }
    removeStalePartials(output, reads);
    m_writePath = partialoutput::partialPath(output, long(getpid()));
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(m_writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        error = errno;
        if (error != EEXIST)
            break;
        unlink(m_writePath.c_str());  // left by an earlier process with our pid
    }
    why = writeError(output, error);
    m_error = error;
    m_writePath.clear();
    return false;
}

bool OutputFile::commit(std::string& why)
{
    m_writtenPath = m_output;
    if (m_inPlace)
        return true;
    int error = 0;
    struct stat now {}, replaced {};
    if (m_replaced >= 0 && stat(m_output.c_str(), &now) == 0 && fstat(m_replaced, &replaced) == 0
        && now.st_dev == replaced.st_dev && now.st_ino == replaced.st_ino) {
        // The very file the job was told to replace.
        if (rename(m_writePath.c_str(), m_output.c_str()) == 0) {
            release();
            return true;
        }
        m_error = errno;
        why = writeError(m_output, m_error);
        return false;
    }
    if (moveWithoutReplacing(m_writePath, m_output, error))
        return true;
    if (error != EEXIST) {
        m_error = error;
        why = writeError(m_output, error);
        return false;
    }
    // Something took the name while the job ran: it stays, and the job's file takes the
    // next free name.
    const long first = firstNumber();
    const long count = outputnumbering::numbersToTry(first, kMostNumbersTried);
    for (long tried = 0; tried < count; ++tried) {
        const std::string candidate = outputnumbering::numbered(m_output, first + tried);
        if (moveWithoutReplacing(m_writePath, candidate, error)) {
            m_writtenPath = candidate;
            return true;
        }
        if (error != EEXIST)
            break;
    }
    m_error = error;
    why = writeError(m_output, error);
    return false;
}

void OutputFile::discard()
{
    if (!m_inPlace && !m_writePath.empty())
        unlink(m_writePath.c_str());
    release();
}

void OutputFile::release()
{
    if (m_replaced >= 0)
        close(m_replaced);
    m_replaced = -1;
}

OutputFile::~OutputFile()
{
    release();
}

}  // namespace encwork
