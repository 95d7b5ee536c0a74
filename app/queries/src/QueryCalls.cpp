/*
 * Turns a timer tick into one offline study request.
 */
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::MakeOfflineTimerTimer()
{
    // Stopped first, so no further tick comes while the request waits.
    MakeOfflineTimer->SetEnabled(false);
    RequestOfflineStudy(static_cast<int32_t>(MakeOfflineTimer->Tag));
}
