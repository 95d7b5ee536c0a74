// The library's three entries, with the C calling convention and the types
// the program's entry table expects. No exception leaves them.

#include "ImagingEntries.h"
#include "QVCorbaLink.h"
#include "QVCorbaSettings.h"
#include "QVLog.h"

#include <exception>

#define QV_CORBA_EXPORT extern "C" __attribute__((visibility("default")))

QV_CORBA_EXPORT int32_t initCorba(const char* name, TCorbaEventCallback callback, TCorbaEventCallback callback2)
{
    if (name == nullptr || *name == '\0') {
        writeCorbaLogLine(QV_LOG_ERROR, "no configuration name given");
        return QVCorbaLink::kBadSettings;
    }
    try {
        return QVCorbaLink::instance().start(corbaSettingsFolder(name), name, callback, callback2);
    } catch (const std::exception& e) {
        writeCorbaLogLine(QV_LOG_ERROR, std::string("start failed: ") + e.what());
    } catch (...) {
        writeCorbaLogLine(QV_LOG_ERROR, "start failed");
    }
    return QVCorbaLink::kOrbFailure;
}

QV_CORBA_EXPORT int32_t shutdownCorba()
{
    try {
        return QVCorbaLink::instance().shutdown();
    } catch (const std::exception& e) {
        writeCorbaLogLine(QV_LOG_ERROR, std::string("shutdown failed: ") + e.what());
    } catch (...) {
        writeCorbaLogLine(QV_LOG_ERROR, "shutdown failed");
    }
    return -1;
}

// Sending events from the program is no part of the link; the entry exists
// because the program resolves it.
QV_CORBA_EXPORT int32_t submitEvent(int16_t, const char*)
{
    return -1;
}

// The entries keep the types of the program's entry table.
static_assert(std::is_same_v<decltype(&initCorba), TinitCorba>);
static_assert(std::is_same_v<decltype(&shutdownCorba), TshutdownCorba>);
static_assert(std::is_same_v<decltype(&submitEvent), TsubmitEvent>);
