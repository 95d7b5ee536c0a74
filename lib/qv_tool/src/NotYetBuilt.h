#pragma once
// Marks a function whose owning subsystem is built by a later issue: logs
// "<function> is not built yet" once at WARN and returns.

#include "QVLog.h"

#include <atomic>

#define NOT_YET_BUILT()                                                         \
    do {                                                                        \
        static std::atomic<bool> qvNotYetBuiltLogged_{false};                   \
        if (!qvNotYetBuiltLogged_.exchange(true)) {                             \
            QV_LOG(QV_LOG_WARN, __func__ << " is not built yet");               \
        }                                                                       \
    } while (0)
