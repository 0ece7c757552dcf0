#include "tests/e2e/rig/frozen_picture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tq::e2e {

void report_frozen_picture(const std::string& what) {
    // Flushed at once, so that the line is in the output even if the test then crashes.
    std::printf("\n%s %s\n", FROZEN_PICTURE_LINE, what.c_str());
    std::fflush(stdout);
    ADD_FAILURE() << "the picture was frozen: " << what;
}

}  // namespace tq::e2e
