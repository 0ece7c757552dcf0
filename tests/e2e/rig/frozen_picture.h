// A screen test that watched the picture for a whole stretch and saw it never change, or
// never show what it must (black all along, say), fails at once and says so on a line of its
// own. scripts/test.sh gives a test whose output holds that line no second try: a frozen
// picture is the program's fault, never a screenshot taken at an unlucky moment.
//
// THREADING: the test thread only.
#pragma once

#include <string>

namespace tq::e2e {

// The start of the line, as scripts/test.sh looks for it.
inline constexpr const char* FROZEN_PICTURE_LINE = "FROZEN PICTURE:";

// Prints "FROZEN PICTURE: <what>" on a line of its own and fails the running test.
void report_frozen_picture(const std::string& what);

}  // namespace tq::e2e
