#pragma once
// The shared temporary folder and environment variable, and a count of the
// descriptors the test process holds open.

#include "DevodirTestSupport.h"

#include <cstddef>
#include <filesystem>

namespace winapitest {

using devodirtest::ScopedEnv;
using devodirtest::TempFolder;

inline size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace winapitest
