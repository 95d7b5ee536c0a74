#pragma once
// What the tests of this folder share: the application object made once per
// test process (under a German locale when the machine has one, so that every
// test also shows its numbers do not follow the locale), a temporary folder,
// and a capture of the log.

#include "QVLog.h"

#include <cstdint>
#include <fstream>
#include <string>

// Whether the test process runs under de_DE.UTF-8.
bool GermanLocaleActive();

// A fresh folder, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Sends the log to a file of the folder for the life of the object.
class LogCapture
{
public:
    explicit LogCapture(const TempFolder& folder);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text();

private:
    std::string m_path;
    std::ofstream m_stream;
    std::ofstream* m_previousStream;
    int32_t m_previousThreshold;
};
