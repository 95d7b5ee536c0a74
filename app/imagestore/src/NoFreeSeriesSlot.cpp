/*
 * Reports a full image store twice: the caller's line goes to the log first, then a fixed German
 * error box appears if Application exists.
 */
#include "NoFreeSeriesSlot.h"

#include "MessageBoxFlags.h"
#include "QVLog.h"
#include "TApplication.h"

void ShowNoFreeSeriesSlotMessage(const std::string& logLine)
{
    QV_LOG(QV_LOG_ERROR, logLine);
    if (Application != nullptr)
        Application->MessageBox("Die Serie kann nicht geladen werden: alle Serienplätze sind belegt.\n"
                                "Bitte schließen Sie zuerst andere Serien.",
                                "Devodir - Fehler", MB_OK | MB_ICONERROR);
}
