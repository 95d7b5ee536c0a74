#pragma once
// What the settings tests share: the application object (made once per test
// process unless another test made it), a configuration folder and a program
// folder of their own for each test and a capture of the log, built on the
// shared test helpers.

#include "DevodirTestSupport.h"
#include "TQVString.h"

#include <string>
#include <vector>

// Makes the class library's application object unless one exists.
void EnsureSettingsTestApplication();

// A fresh folder (the shared one) whose path() ends in "/", as the
// program's folder names do.
class SettingsTempFolder : public devodirtest::TempFolder
{
public:
    SettingsTempFolder() : TempFolder("settings_test") {}

    TQVString path() const { return TQVString(TempFolder::path() + "/"); }
};

// Points KV_CFG_PATH (the configuration folder) at a folder while it lives.
class ScopedConfigFolder : public devodirtest::ScopedEnv
{
public:
    explicit ScopedConfigFolder(const TQVString& folder) : ScopedEnv("KV_CFG_PATH", WithoutTrailingSlash(folder)) {}

private:
    // The configuration folder is KV_CFG_PATH + "/".
    static std::string WithoutTrailingSlash(std::string value)
    {
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value;
    }
};

using devodirtest::readFile;
using devodirtest::writeFile;

// Sends the log (every level) to a file of its own while it lives.
using SettingsLogCapture = devodirtest::LogCapture;

// Runs this test program again in a child process with only the tests of a
// filter.
using devodirtest::RunTestsInChild;

