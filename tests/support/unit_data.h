// The unit tests' fixture files, in tests/unit/data of the source tree: read by the tests,
// rewritten by a test asked to take a meant change of an output.
//
// THREADING: the test's thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tq::testing {

// The folder comes from the build (__FILE__ is relative to where the compiler ran when ccache
// makes the paths relative), into unit_data.cpp alone, so that the compiler cache serves
// the tests that read fixtures to a clone in another folder.
std::filesystem::path unit_data_path(const std::string& name);

// The file's text; empty when it is missing.
inline std::string read_unit_data(const std::string& name) {
    std::ifstream in(unit_data_path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_unit_data(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(unit_data_path(name).parent_path());
    std::ofstream(unit_data_path(name), std::ios::binary) << text;
}

}  // namespace tq::testing
