/*
 * Defines the one hook table and looks the controller up afresh at each call.
 */
#include "IMprController.h"

MprProgramCalls MprCalls;

IMprController* MprController()
{
    return MprCalls.Controller ? MprCalls.Controller() : nullptr;
}
