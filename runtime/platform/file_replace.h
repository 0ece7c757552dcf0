// Files written whole or not at all.
//
// THREADING: any thread.
#pragma once

#include <string>
#include <string_view>

namespace tq::platform {

// Writes `content` into a new file beside `path`, then renames it over `path`: a reader
// finds the old file or the whole new one, never a part. Empty when done, else why not
// (strerror's text); the new file is then removed.
std::string replace_file(const std::string& path, std::string_view content);

}  // namespace tq::platform
