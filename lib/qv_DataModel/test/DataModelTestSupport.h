#pragma once
// Shared helpers of the data model tests: the program's dictionaries, the
// folders of test data, a temporary folder and a capture of the log.

#include "QVDataDictionary.h"
#include "QVLog.h"
#include "TQVString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace dmtest {

// The repository's data folder (the build tells the tests where it is).
inline std::filesystem::path dataFolder()
{
    if (const char* env = std::getenv("DEVODIR_TEST_DATA"); env != nullptr && *env != '\0')
        return env;
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data";
}

// Debian's python3-pydicom ships these real DICOM files.
inline std::filesystem::path pydicomFile(const std::string& name)
{
    return std::filesystem::path("/usr/lib/python3/dist-packages/pydicom/data/test_files") / name;
}

inline std::filesystem::path pydicomCharsetFile(const std::string& name)
{
    return std::filesystem::path("/usr/lib/python3/dist-packages/pydicom/data/charset_files") / name;
}

// Loads the program's "dicom.dic" and "private.dic" once per process, next to
// DCMTK's own dictionaries, as the start-up does.
inline void loadProgramDictionaries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::filesystem::path folder = dataFolder() / "program";
        ASSERT_TRUE(QVLoadDataDictionary((folder / "dicom.dic").string()));
        ASSERT_TRUE(QVLoadDataDictionary((folder / "private.dic").string()));
    });
}

class TempDir
{
public:
    TempDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvdatamodel-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    TQVString file(const std::string& name) const { return TQVString((m_path / name).string()); }

private:
    std::filesystem::path m_path;
};

inline std::string readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points the process log at a file of its own for the life of the object.
class LogCapture
{
public:
    explicit LogCapture(int32_t threshold)
        : m_savedStream(::LogStream), m_savedThreshold(::LogLevelThreshold), m_stream(m_dir.file("log.txt"))
    {
        ::LogStream = &m_stream;
        ::LogLevelThreshold = threshold;
    }
    ~LogCapture()
    {
        ::LogStream = m_savedStream;
        ::LogLevelThreshold = m_savedThreshold;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines()
    {
        m_stream.flush();
        std::vector<std::string> result;
        std::istringstream in(readBytes(m_dir.file("log.txt")));
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
    size_t count(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }

private:
    TempDir m_dir;
    std::ofstream* m_savedStream;
    int32_t m_savedThreshold;
    std::ofstream m_stream;
};

} // namespace dmtest
