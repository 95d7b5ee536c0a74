/*
 * Passes a layout read on to the controller form, which must exist by then.
 */
#include "OverlayLayoutCalls.h"

#include "QVLog.h"
#include "TNEWDATAFORM.h"

void ReadOverlayLayouts(const TQVString& path)
{
    if (NEWDATAFORM == nullptr) {
        QV_LOG(QV_LOG_ERROR, "ReadOverlayLayouts: no controller form");
        return;
    }
    NEWDATAFORM->ReadOverlayLayouts(path);
}
