// Files that a user names, written as the user means: a file replaced whole or not at all, a
// device, FIFO or socket written into, and nothing left beside them.
//
// THREADING: any thread, one write with a temporary name at a time (temporary_name_guard.h):
// the program thread's, at the end of a run.
#pragma once

#include <string>
#include <string_view>

namespace tq::platform {

// Whether a new file is made without a name until it is complete (O_TMPFILE), which leaves
// nothing behind however the process ends. `never` makes it as a file system without them
// must, under a temporary name: for the tests of that way.
enum class UnnamedFiles { where_possible, never };

// Writes `content` to what `path` names, resolved against the folder `folder_fd` (AT_FDCWD:
// the working directory), its symlinks followed (path_target.h):
// - a new name, or a regular file: a new file is put in its place whole, or nothing changes.
//   It keeps the old file's mode (and owner, where the process may give it); other hard links
//   of the old file keep the old content, as with any file replaced whole.
// - a device, a FIFO, a socket, or what a name in /proc stands for (/dev/stdout): written
//   into as it is, a regular file behind such a name at its end. A FIFO that no one reads
//   and a socket that no one listens at fail.
// Nothing is left beside the file on any failure. Empty when done, else why not (strerror's
// text).
std::string write_file(int folder_fd, const std::string& path, std::string_view content,
                       UnnamedFiles unnamed = UnnamedFiles::where_possible);

}  // namespace tq::platform
