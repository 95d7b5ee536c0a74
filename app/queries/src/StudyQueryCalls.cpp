/*
 * Holds the one global table of program calls and null-tolerant shortcuts for two of its members.
 */
#include "StudyQueryCalls.h"

StudyQueryProgramCalls StudyQueryCalls;

namespace studyquery {

bool ControllerPresent()
{
    return StudyQueryCalls.ControllerPresent && StudyQueryCalls.ControllerPresent();
}

TElTree* NavigatorTree()
{
    return StudyQueryCalls.NavigatorTree ? StudyQueryCalls.NavigatorTree() : nullptr;
}

} // namespace studyquery
