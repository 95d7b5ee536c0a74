/*
 * Each function asks for the controller form's replacement calls anew, runs the matching member
 * when it is set and otherwise takes its default. No pointer is kept between calls, so a change of
 * the replacements takes effect at the next one.
 */
#include "StatusMarkCalls.h"

#include "StudyQueryCalls.h"
#include "WinTime.h"
#include "WindowMoveLoop.h"

namespace statusmarks {

namespace {

const StatusMarkCalls* formCalls()
{
    // Null both when the member is unset and when it answers null, so one pointer test covers
    // both.
    return StudyQueryCalls.StatusMarks ? StudyQueryCalls.StatusMarks() : nullptr;
}

} // namespace

void Wait(int32_t milliseconds)
{
    const StatusMarkCalls* calls = formCalls();
    if (calls != nullptr && calls->Wait) {
        calls->Wait(milliseconds);
        return;
    }
    // DWORD is unsigned: a negative count would turn into a very long sleep.
    Sleep(static_cast<DWORD>(milliseconds));
}

void SetBusyCursor(bool busy)
{
    const StatusMarkCalls* calls = formCalls();
    if (calls != nullptr && calls->SetBusyCursor) {
        calls->SetBusyCursor(busy);
        return;
    }
    // The same start-up cursor a study load shows.
    if (StudyQueryCalls.SetStudyBusyCursor)
        StudyQueryCalls.SetStudyBusyCursor(busy);
}

void RunMoveLoop(QWidget* window, QPoint start)
{
    const StatusMarkCalls* calls = formCalls();
    if (calls != nullptr && calls->RunMoveLoop) {
        calls->RunMoveLoop(window, start);
        return;
    }
    RunWindowMoveLoop(window, start);
}

void SetDropShadowAndAlpha(HWND window, int32_t alpha)
{
    const StatusMarkCalls* calls = formCalls();
    if (calls != nullptr && calls->SetDropShadowAndAlpha)
        calls->SetDropShadowAndAlpha(window, alpha);
}

} // namespace statusmarks
