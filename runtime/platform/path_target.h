// What a file name that a user gives leads to: the folder and the last name that writing to
// it must use, found by following its symlinks as opening it would, and what is there.
//
// THREADING: any thread.
#pragma once

#include <sys/stat.h>

#include <string>

#include "runtime/platform/owned_fd.h"

namespace tq::platform {

// Symlinks followed at most, as the kernel's own limit.
inline constexpr int MOST_SYMLINKS = 40;

struct PathTarget {
    enum class Kind {
        absent,   // nothing has the name yet
        regular,  // a regular file
        // A device, a FIFO, a socket, or a file that a name in /proc stands for
        // (/dev/stdout, /dev/fd/N): something to write into, not to replace.
        in_place,
    };
    Kind kind = Kind::absent;
    OwnedFd folder;    // holds `name` (O_PATH)
    std::string name;  // one name, no slash
    // What is there (for in_place, what the name leads to); unset when absent.
    struct stat status {};
};

// Follows `path`, resolved against the folder `folder_fd` (AT_FDCWD: the working directory),
// through its symlinks to the name it leads to: a symlink's text is resolved against the
// folder of the link, as the kernel resolves it, but a link in /proc is not a name (it
// stands for an open file, a pipe or a socket) and is taken as something in place. Returns 0,
// or the errno of the failure: EISDIR for a folder (or a name ending in '/'), ELOOP past
// MOST_SYMLINKS links, and what looking the folders up gave.
int find_path_target(int folder_fd, const std::string& path, PathTarget& target);

}  // namespace tq::platform
