// A private X server for one test that can do what Xvfb cannot: Xorg with the dummy driver
// (x_server.h), whose screen changes size by RandR up to a virtual size far larger than it
// starts with, and which takes monitors laid out by RandR (two on one wide screen, say). No
// window manager; no input devices but the virtual ones XTest drives.
//
// THREADING: the test thread only.
#pragma once

#include <string>

#include "tests/e2e/rig/output_file.h"
#include "tests/e2e/rig/x_server.h"

namespace tq::e2e {

class XorgServer : public XServer {
  public:
    // Starts Xorg with one screen of width x height at 24 bits, which RandR can make as large
    // as virtual_width x virtual_height, and waits until it accepts connections. Throws
    // std::runtime_error when it does not come up in time.
    XorgServer(int width, int height, int virtual_width, int virtual_height);

  private:
    OutputFile config_;
};

}  // namespace tq::e2e
