#pragma once
// Where tests keep the pictures they take for a person to look at:
// <build>/screenshots, found from the test program's own place (the nearest
// folder above it that holds CMakeCache.txt), never the working folder, so a
// test run from the source tree leaves no picture there.

#include <filesystem>
#include <string>
#include <system_error>

namespace devodirtest {

// The path of a picture named `name` in <build>/screenshots (the folder is
// made when missing); the temporary folder stands in outside a build.
inline std::string ReviewPicturePath(const std::string& name)
{
    std::error_code ignored;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    while (!folder.empty() && !std::filesystem::exists(folder / "CMakeCache.txt", ignored) &&
           folder != folder.root_path())
        folder = folder.parent_path();
    if (folder.empty() || !std::filesystem::exists(folder / "CMakeCache.txt", ignored))
        folder = std::filesystem::temp_directory_path(ignored);
    folder /= "screenshots";
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
}

} // namespace devodirtest
