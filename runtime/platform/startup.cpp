#include "runtime/platform/startup.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tq::platform {

std::string executable_folder(const std::string& executable_path) {
    const auto slash = executable_path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : executable_path.substr(0, slash);
}

void turn_off_gl_shader_cache() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 0); }

bool change_to_executable_folder() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string folder = executable_folder(path.string());
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

}  // namespace tq::platform
