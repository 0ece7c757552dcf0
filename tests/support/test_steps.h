// How long a randomised test runs, which a run may set to replay or search further.
//
// THREADING: the test thread only.
#pragma once

#include <cstdlib>

namespace tq::testing {

// The number in the environment variable `name`, else `otherwise`.
inline long steps_from_environment(const char* name, long otherwise) {
    const char* given = std::getenv(name);
    return given != nullptr && *given != '\0' ? std::strtol(given, nullptr, 10) : otherwise;
}

}  // namespace tq::testing
