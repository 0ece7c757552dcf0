// Start-up services of the platform.
#pragma once

#include <string>

namespace tq::platform {

// Makes the folder of the running executable the working directory. Returns false when
// the executable's path cannot be read or the folder cannot be entered.
[[nodiscard]] bool change_to_executable_folder();

// The folder of an executable path: everything before the last '/', or "/" for a file in
// the root folder; empty when the path has no '/'.
std::string executable_folder(const std::string& executable_path);

}  // namespace tq::platform
