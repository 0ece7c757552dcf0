// Start-up services of the platform.
#pragma once

#include <string>

namespace tq::platform {

// Makes the folder of the running executable the working directory, having held the one the
// program was started from (start_folder()), and made the relative file names that the
// environment gives the libraries (XAUTHORITY) absolute from it. Returns false, and stays,
// when the executable's path cannot be read, the folder cannot be entered, or the start
// folder cannot be held: the names a user gives would then be taken from the wrong folder.
// Main thread, before other threads start (it sets environment variables).
[[nodiscard]] bool change_to_executable_folder();

// Keeps the GL driver from caching compiled shaders on disk: the program draws with
// fixed-function GL and gains nothing from it, while Mesa's cache in a folder on a full file
// system ends the process with SIGBUS (it maps its index file). A setting of the user's own
// stays. Main thread, before other threads start: it sets an environment variable.
void turn_off_gl_shader_cache();

// The folder the program was started from, where the names that a user gives (a file to
// write, say) are resolved: a descriptor for the *at calls, held open from
// change_to_executable_folder on, so that it is the folder itself even if it is renamed;
// AT_FDCWD while the working directory is still that folder. Set before other threads start,
// read-only afterwards: any thread.
int start_folder();

// The folder of an executable path: everything before the last '/', or "/" for a file in
// the root folder; empty when the path has no '/'.
std::string executable_folder(const std::string& executable_path);

}  // namespace tq::platform
