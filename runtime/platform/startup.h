// Start-up services of the platform.
#pragma once

#include <string>

namespace tq::platform {

// Makes the folder of the running executable the working directory. Returns false when
// the executable's path cannot be read or the folder cannot be entered.
[[nodiscard]] bool change_to_executable_folder();

// Keeps the GL driver from caching compiled shaders on disk: the program draws with
// fixed-function GL and gains nothing from it, while Mesa's cache in a folder on a full file
// system ends the process with SIGBUS (it maps its index file). A setting of the user's own
// stays. Main thread, before other threads start: it sets an environment variable.
void turn_off_gl_shader_cache();

// The folder of an executable path: everything before the last '/', or "/" for a file in
// the root folder; empty when the path has no '/'.
std::string executable_folder(const std::string& executable_path);

}  // namespace tq::platform
