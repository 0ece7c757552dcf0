// An X server of a test's own: started on a display number it picks itself (-displayfd), so
// that tests running side by side never take each other's, and stopped and reaped when the
// object goes (also when the test fails). XvfbServer and XorgServer are the two kinds.
//
// THREADING: the test thread only.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"

namespace tq::e2e {

class XServer {
  public:
    virtual ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display_name() const { return display_name_; }
    // For tests that stop and continue the server.
    pid_t pid() const { return process_->pid(); }
    // The server dies at once, as a crash would end it.
    void kill_now();

  protected:
    XServer() = default;
    // Starts `options` with "-displayfd FD" added to its arguments, and waits until the server
    // accepts connections, or only listens when `refuses_clients`. Throws std::runtime_error
    // when it does not come up in time.
    void start(SpawnOptions options, bool refuses_clients);
    // What the server wrote, for messages.
    std::string log_text() const { return log_.text(); }

  private:
    std::string display_name_;
    OutputFile log_;
    std::unique_ptr<ChildProcess> process_;
};

// Whether an X client can connect to the display `name` now.
bool accepts_connections(const std::string& name);

}  // namespace tq::e2e
