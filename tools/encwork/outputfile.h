#pragma once

#include <string>
#include <vector>

namespace encwork {

// The file a job writes while ffmpeg runs, and its move to the output name once ffmpeg has
// succeeded. A file never stands half-written under an output name: a failed or stopped job
// leaves at most its hidden partial file, which the converter or the next job for that
// output removes.
class OutputFile
{
public:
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
    // Moves the finished file to the output name; without replace an output that appeared
    // meanwhile is kept and the job fails.
    bool commit(std::string& why);
    // Removes the partial file.
    void discard();

private:
    std::string m_output;
    std::string m_writePath;
    bool m_replace = false;
    bool m_inPlace = false;
};

// Removes partial files for output whose encoder no longer runs; returns how many.
int removeStalePartials(const std::string& output, const std::vector<std::string>& reads);

}  // namespace encwork
