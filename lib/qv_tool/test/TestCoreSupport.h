#pragma once
// Small RAII helpers of the core tests: a temporary folder, an environment
// variable, the C locale, and an open log in a temporary folder.

#include "QVLog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace coretest {

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "devodir-core-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Sets (or with nullopt unsets) a variable and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = std::string(old);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Switches the C locale for the extent of a test.
class ScopedCLocale
{
public:
    explicit ScopedCLocale(const char* name)
    {
        m_old = std::setlocale(LC_ALL, nullptr);
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

// Opens the log in a temporary folder at a level; closes it at the end.
class OpenedLog
{
public:
    explicit OpenedLog(const char* level = "TRACE")
        : m_enabled("KV_LOGENABLED", std::string("1")), m_level("KV_LOGLEVEL", std::string(level))
    {
        ResetLogForTests();
        std::tm start{};
        start.tm_year = 2019 - 1900;
        start.tm_mon = 1;
        start.tm_mday = 1;
        start.tm_hour = 3;
        start.tm_min = 4;
        start.tm_sec = 5;
        OpenLogIn(m_folder.path(), start);
    }
    ~OpenedLog() { ResetLogForTests(); }

    const std::string& folder() const { return m_folder.path(); }
    std::string content() const { return readFile(LogFilePath()); }
    // The log lines after the header.
    std::vector<std::string> bodyLines() const
    {
        std::vector<std::string> all = lines(content());
        if (all.size() >= 2)
            all.erase(all.begin(), all.begin() + 2);
        return all;
    }

private:
    TempFolder m_folder;
    ScopedEnv m_enabled;
    ScopedEnv m_level;
};

} // namespace coretest
