#pragma once
// What the tests of this folder share: the application object made once per
// test process (under a German locale when the machine has one, so that every
// test also shows its numbers do not follow the locale), and the shared
// temporary folder, file helpers and log capture.

#include "DevodirTestSupport.h"

#include <string>

using devodirtest::LogCapture;
using devodirtest::readFile;
using devodirtest::ScopedCLocale;
using devodirtest::ScopedEnv;
using devodirtest::TempFolder;
using devodirtest::writeFile;

// Whether the test process runs under de_DE.UTF-8.
bool GermanLocaleActive();

bool FileExists(const std::string& path);
