/*
 * Picks the next or previous mammography mode for a step button and tells whether a step that
 * showed nothing may continue. Results depend on the arguments alone. MammographyStepTarget
 * chooses one of two tables by direction, and both fall back to the prior comparison for modes
 * they do not list.
 */
#include "MammographySteps.h"

namespace {

// With all three options off the order is 1, 2, 5, 6, 7 and back to 1; swap100 makes it 1, 5, 2,
// 6, 7. With rightLeftView the round starts 3, 4, 5.
int32_t NextMammographyMode(int32_t mode, bool swap100, bool rightLeftView, bool loadOldSingle)
{
    const int32_t cycleStart = rightLeftView ? 3 : 1;
    switch (mode) {
    case 0:
    case 11:
    case 13:
    case 15:
        return cycleStart;
    case 1:
        return swap100 ? 5 : 2;
    case 2:
        return swap100 ? 6 : 5;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return swap100 ? 2 : 6;
    case 7:
    case 12:
    case 14:
        return loadOldSingle ? 8 : cycleStart;
    case 8:
        return 9;
    case 9:
        return 10;
    case 10:
        return 11;
    default:   // 6 and every mode outside the tables
        return MammographyPriorComparison;
    }
}

// With all options off, 7 leads back through 6, 5, 2 and 1 to 7; with loadOldSingle, 1 and 3 go to
// 11 instead.
int32_t PreviousMammographyMode(int32_t mode, bool swap100, bool rightLeftView, bool loadOldSingle)
{
    const int32_t ccOrPair = rightLeftView ? 4 : 2;
    switch (mode) {
    case 0:
        return 6;
    case 1:
    case 3:
        return loadOldSingle ? 11 : MammographyPriorComparison;
    case 2:
        return swap100 ? 5 : 1;
    case 4:
        return 3;
    case 5:
        return swap100 ? 1 : ccOrPair;
    case 6:
        return swap100 ? ccOrPair : 5;
    case 7:
    case 12:
    case 13:
    case 14:
    case 15:
        return 6;
    case 9:
        return 8;
    case 10:
        return 9;
    case 11:
        return 10;
    default:   // 8 and every mode outside the tables
        return MammographyPriorComparison;
    }
}

} // namespace

int32_t MammographyStepTarget(int32_t currentMode, bool swap100, bool rightLeftView, bool loadOldSingle,
                              bool forward)
{
    return forward ? NextMammographyMode(currentMode, swap100, rightLeftView, loadOldSingle)
                   : PreviousMammographyMode(currentMode, swap100, rightLeftView, loadOldSingle);
}

bool MammographyStepGoesOn(int32_t currentMode)
{
    switch (currentMode) {
    case 0:
    case 7:
    case 12:
    case 13:
    case 14:
    case 15:
        return false;
    default:
        return true;
    }
}
