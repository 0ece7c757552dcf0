// A private X server for one test: Xvfb, with no window manager (x_server.h). Its screen's
// size can change by RandR only within the size it started with.
//
// THREADING: the test thread only.
#pragma once

#include <string>

#include "tests/e2e/rig/output_file.h"
#include "tests/e2e/rig/x_server.h"

namespace tq::e2e {

class XvfbServer : public XServer {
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

    int width() const { return width_; }
    int height() const { return height_; }
    // With Access::refused, the server's authority file: a client that reads it (as its
    // XAUTHORITY) is let in.
    const std::string& authority_path() const { return cookie_file_.path(); }

  private:
    int width_;
    int height_;
    OutputFile cookie_file_;
};

// A display name where no X server listens.
std::string unused_display_name();

}  // namespace tq::e2e
