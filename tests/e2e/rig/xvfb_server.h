// A private X server for one test: Xvfb on a display it picks itself, with no window
// manager, stopped and reaped when the object goes (also when the test fails).
//
// THREADING: the test thread only.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/rig/child_process.h"
#include "tests/e2e/rig/output_file.h"

namespace tq::e2e {

class XvfbServer {
  public:
    // What shows where no window has drawn: a white root tells an undrawn window from a
    // black picture.
    enum class Root { black, white };
    // Who may connect: everyone, or only a client with the server's own cookie, which no
    // client of the test has, so the server refuses them all with its reason.
    enum class Access { open, refused };

    // Starts Xvfb with one screen of width x height at 24 bits and waits until it accepts
    // connections (or, refusing them, listens). Throws std::runtime_error when it does not
    // come up in time.
    XvfbServer(int width, int height, Root root = Root::black, Access access = Access::open);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display_name() const { return display_name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // For tests that stop and continue the server.
    pid_t pid() const { return process_->pid(); }
    // With Access::refused, the server's authority file: a client that reads it (as its
    // XAUTHORITY) is let in.
    const std::string& authority_path() const { return cookie_file_.path(); }
    // The server dies at once, as a crash would end it.
    void kill_now();

  private:
    int width_;
    int height_;
    std::string display_name_;
    OutputFile log_;
    OutputFile cookie_file_;
    std::unique_ptr<ChildProcess> process_;
};

// A display name where no X server listens.
std::string unused_display_name();

}  // namespace tq::e2e
