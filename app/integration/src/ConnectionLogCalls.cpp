/*
 * Receives text for the connection log and calls NOT_YET_BUILT without using it.
 */
#include "ConnectionLogCalls.h"

#include "NotYetBuilt.h"

void AddConnectionLog(const TQVString&)
{
    NOT_YET_BUILT();
}
