#pragma once
// Shared helpers of the data model tests: the program's dictionaries, and the
// shared folders of test data, temporary folder and capture of the log.

#include "DevodirTestSupport.h"
#include "QVDataDictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace dmtest {

using devodirtest::dataFolder;
using devodirtest::LogCapture;
using devodirtest::pydicomCharsetFile;
using devodirtest::pydicomFile;
using devodirtest::readFile;
using devodirtest::TempFolder;

// Loads the program's "dicom.dic" and "private.dic" once per process, next to
// DCMTK's own dictionaries, as the start-up does.
inline void loadProgramDictionaries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::filesystem::path folder = dataFolder() / "program";
        ASSERT_TRUE(QVLoadDataDictionary(DEVODIR_DCMTK_DICTIONARY));
        ASSERT_TRUE(QVLoadDataDictionary((folder / "private.dic").string()));
    });
}

} // namespace dmtest
