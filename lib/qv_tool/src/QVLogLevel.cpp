/*
 * Maps a level name to its numeric threshold by exact comparison; unknown text such as "info"
 * yields 0, which admits every level.
 */
#include "QVLogLevel.h"

#include "QVLog.h"

int32_t LogLevelFromName(const TQVString& name)
{
    if (name == "TRACE")
        return QV_LOG_TRACE;
    if (name == "DEBUG")
        return QV_LOG_DEBUG;
    if (name == "INFO")
        return QV_LOG_INFO;
    if (name == "WARN")
        return QV_LOG_WARN;
    if (name == "ERROR")
        return QV_LOG_ERROR;
    if (name == "FATAL")
        return QV_LOG_FATAL;
    return 0;
}
