#pragma once
// Log level names as KV_LOGLEVEL gives them.

#include "TQVString.h"

#include <cstdint>

// "TRACE" 0, "DEBUG" 10000, "INFO" 20000, "WARN" 30000, "ERROR" 40000,
// "FATAL" 50000; every other text (compared exactly) gives 0.
int32_t LogLevelFromName(const TQVString& name);
