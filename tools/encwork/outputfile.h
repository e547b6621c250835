#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace encwork {

// The file a job writes while ffmpeg runs, and its move to the output name once ffmpeg has
// succeeded. A file never stands half-written under an output name: a failed or stopped job
// leaves at most its hidden partial file, which the converter or the next job for that
// output removes.
class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Prepares the job's writing: refuses an existing output that may not be replaced,
    // removes partial files that killed jobs left for the same output (never a file the job
    // reads), and creates this job's own partial file. A device or other non-file output is
    // written in place.
    bool open(const std::string& output, bool replace, const std::vector<std::string>& reads,
              std::string& why);
    // What ffmpeg writes.
    const std::string& writePath() const { return m_writePath; }
    // False for a device or other non-file output, which cannot be read back.
    bool isFile() const { return !m_inPlace; }
    // Moves the finished file to the output name. Only a file that stood there when the job
    // opened, with replace, is replaced; anything that appeared meanwhile stays, and the
    // job's file takes the next free numbered name.
    bool commit(std::string& why);
    // Where the finished file went, and whether that is another name than the output's;
    // valid after a successful commit.
    const std::string& writtenPath() const { return m_writtenPath; }
    bool tookAnotherName() const { return m_writtenPath != m_output; }
    // Removes the partial file.
    void discard();
    // The errno of the last refused open or commit; EEXIST for an output that may not be
    // replaced.
    int error() const { return m_error; }

private:
    std::string m_output;
    std::string m_writePath;
    std::string m_writtenPath;
    void release();

    // An output that stood there at the open and may be replaced. It is held open until the
    // job ends: a file system cannot give its inode number to a file saved under the name
    // meanwhile, so the number tells the very file apart from any newcomer.
    int m_replaced = -1;
    bool m_inPlace = false;
    int m_error = 0;
};

// Removes partial files for output whose encoder no longer runs; returns how many.
int removeStalePartials(const std::string& output, const std::vector<std::string>& reads);

}  // namespace encwork
