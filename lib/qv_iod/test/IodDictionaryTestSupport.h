#pragma once
// The data dictionaries the protocol tests read datasets with, loaded once
// per test program.

#include "DevodirTestSupport.h"
#include "QVDataDictionary.h"

#include <gtest/gtest.h>

#include <mutex>

namespace iodtest {

inline void loadDictionaries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ASSERT_TRUE(QVLoadDataDictionary(DEVODIR_DCMTK_DICTIONARY));
        ASSERT_TRUE(QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string()));
    });
}

} // namespace iodtest
