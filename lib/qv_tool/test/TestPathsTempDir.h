#pragma once
// File helpers of the path and file-search tests, over the shared ones.

#include "DevodirTestSupport.h"

#include <filesystem>
#include <string>

// Writes a file, making the folders on its way first.
inline void writeTextFile(const std::filesystem::path& file, const std::string& content)
{
    std::filesystem::create_directories(file.parent_path());
    devodirtest::writeFile(file, content);
}
