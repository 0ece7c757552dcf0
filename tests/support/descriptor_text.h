// What a descriptor gives until its end, for tests that read a child's pipe or a file.
//
// THREADING: the caller's.
#pragma once

#include <unistd.h>

#include <string>

namespace tq::testing {

inline std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace tq::testing
