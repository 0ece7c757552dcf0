// One run of a program under test: started with DISPLAY set (or unset), its stdout and
// stderr captured for assertions, killed and reaped when the object goes. A sanitizer report
// in its stderr fails the running test, so every end-to-end test checks for one.
//
// THREADING: the test thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"

namespace tq::e2e {

// The programs under test as built beside the tests: the shipped program, the short
// workload and the test programs (tests/e2e/programs/), and the library that makes every
// texture fail. The build's paths are compiled into program_paths.cpp alone, so that the
// compiler cache serves every other file to a clone in another folder.
extern const char* const PROGRAM_PATH;
extern const char* const SHORT_PROGRAM_PATH;
extern const char* const DIAGONAL_PROGRAM_PATH;
extern const char* const PICTURE_STEPS_PROGRAM_PATH;
extern const char* const PICTURE_PAIRS_PROGRAM_PATH;
extern const char* const OLD_HABITS_PROGRAM_PATH;
extern const char* const KEY_ECHO_PROGRAM_PATH;
extern const char* const ERROR_BOX_PROGRAM_PATH;
extern const char* const FAILING_TEXTURES_SHIM_PATH;

// Where the program's standard output goes: the file the test reads, or what a shell leaves
// it with when output cannot go anywhere.
enum class StdoutSink {
    captured,
    closed,       // descriptor 1 closed, as `>&-` leaves it
    full_device,  // /dev/full, where every write fails for want of space
    gone_reader,  // a pipe whose reader has gone, as `| true` leaves it once true has ended
};

class ProgramRun {
  public:
    // `display` is the DISPLAY value; std::nullopt starts the program without DISPLAY.
    // `environment` holds NAME=value entries set for the program beside DISPLAY.
    ProgramRun(const std::string& path, const std::optional<std::string>& display,
               const std::vector<std::string>& arguments = {}, ProcessLimits limits = {},
               const std::vector<std::string>& environment = {},
               StdoutSink stdout_sink = StdoutSink::captured);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return process_.pid(); }
    ExitStatus wait_exit(std::chrono::milliseconds bound) { return process_.wait_exit(bound); }
    bool holds_open_files() const { return process_.holds_open_files(); }
    // Empty unless standard output is StdoutSink::captured.
    std::string stdout_text() const { return stdout_.text(); }
    std::string stderr_text() const { return stderr_.text(); }

  private:
    OutputFile stdout_;
    OutputFile stderr_;
    // The descriptor that becomes the program's standard output when it is not stdout_;
    // closed as soon as the program has started.
    int sink_fd_ = -1;
    ChildProcess process_;
};

// The first line of a sanitizer report in `text`, or empty when there is none.
std::string sanitizer_report(const std::string& text);

}  // namespace tq::e2e
