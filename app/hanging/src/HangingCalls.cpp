/*
 * Defines the shared call table and derives the user key, tolerating an unset user call.
 */
#include "HangingCalls.h"

#include "SettingsGlobals.h"

#include <string>

HangingProgramCalls HangingCalls;

TQVString HangingUserKey()
{
    const int32_t user = HangingCalls.CurrentRisUserId ? HangingCalls.CurrentRisUserId() : -1;
    return SingleUserHanging ? std::to_string(user) : TQVString("-1");
}
