#pragma once
// What the settings tests share: the application object (made once per test
// process unless another test made it), a configuration folder and a program
// folder of their own for each test, a capture of the log and the repository's
// data folder.

#include "QVLog.h"
#include "TQVString.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Makes the class library's application object unless one exists.
void EnsureSettingsTestApplication();

// A fresh folder, removed with everything in it at the end.
class SettingsTempFolder
{
public:
    SettingsTempFolder();
    ~SettingsTempFolder();
    SettingsTempFolder(const SettingsTempFolder&) = delete;
    SettingsTempFolder& operator=(const SettingsTempFolder&) = delete;

    // The folder with a trailing "/".
    TQVString path() const { return m_path + "/"; }
    TQVString file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Points KV_CFG_PATH (the configuration folder) at a folder while it lives.
class ScopedConfigFolder
{
public:
    explicit ScopedConfigFolder(const TQVString& folder);
    ~ScopedConfigFolder();
    ScopedConfigFolder(const ScopedConfigFolder&) = delete;
    ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;

private:
    bool m_had = false;
    std::string m_previous;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Sends the log (every level) to a file while it lives.
class SettingsLogCapture
{
public:
    explicit SettingsLogCapture(const SettingsTempFolder& folder);
    ~SettingsLogCapture();
    SettingsLogCapture(const SettingsLogCapture&) = delete;
    SettingsLogCapture& operator=(const SettingsLogCapture&) = delete;

    std::string text();

private:
    std::string m_path;
    std::ofstream m_stream;
    std::ofstream* m_previousStream;
    int32_t m_previousThreshold;
};

// Runs this test program again in a child process with only the tests of
// `filter`, the environment of this process plus `extraEnvironment`
// ("NAME=value", replacing a variable of that name). Returns the child's exit
// status (-1 when it did not end normally); `output` receives what it wrote.
int RunTestsInChild(const std::string& filter, const std::vector<std::string>& extraEnvironment,
                    std::string& output);

// The repository's data folder.
std::filesystem::path SettingsDataFolder();
