// A temporary file that a child process writes its output into and the test reads back.
// A file rather than a pipe: nothing has to drain it, so a chatty child never blocks.
//
// THREADING: the test thread only.
#pragma once

#include <string>

namespace tq::e2e {

class OutputFile {
  public:
    // Throws std::runtime_error when no temporary file can be made.
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Everything written so far.
    std::string text() const;

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace tq::e2e
