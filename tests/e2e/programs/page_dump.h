// For test programs: the visible page written where the test can compare the screen with
// it, as "<TQ_PAGE_DUMP_DIR>/<name>.page": the 16 palette entries, then the 640x350 pixel
// bytes. The file appears whole, renamed into place. Without TQ_PAGE_DUMP_DIR nothing is
// written: a test that only watches the screen leaves no files where it was started.
//
// THREADING: the program thread.
#pragma once

#include "runtime/screen/screen.h"

namespace tq::testing {

void dump_visible_page(Screen& screen, const char* name);

}  // namespace tq::testing
