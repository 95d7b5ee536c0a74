#pragma once
// Shared helpers of the data model tests: the program's dictionaries, and the
// shared folders of test data, temporary folder and capture of the log.

#include "DevodirTestSupport.h"
#include "QVDataDictionary.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVXMLDataset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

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

// Inserts one element given as text at a path.
inline void put(IQVDataset& dataset, const QVTagAddress& address, const TQVString& text)
{
    const QVDicomDataElement element(address, text);
    dataset.insertElement(&element);
}

// The dataset written as a byte stream.
inline std::string encoded(QVDicomDataset& dataset)
{
    std::ostringstream out;
    dataset.writeDatasetToStream(out);
    return out.str();
}

// An XML document parsed from text; a text that is no document fails the test.
inline std::unique_ptr<QVXMLDataset> parsed(const std::string& xml, const TQVString& encoding = "")
{
    auto dataset = std::make_unique<QVXMLDataset>();
    dataset->memoryParse(xml, encoding);
    EXPECT_TRUE(dataset->hasDocument()) << xml;
    return dataset;
}

// An element path given as text, at an index.
inline QVTagAddress path(const char* text, int index = 0)
{
    return QVTagAddress(TQVString(text), index);
}

} // namespace dmtest
