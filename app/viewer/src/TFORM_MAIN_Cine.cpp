// Cine playback of a viewer window: one worker thread per playing window
// paces the steps; each step runs on the GUI thread through a blocking
// hand-off that first checks the running flag, so a stop cancels it. Every
// wait for a worker serves the hand-offs meanwhile.

#include "TFORM_MAIN.h"

#include "CinePlayback.h"
#include "ImageReadingSupport.h"
#include "ImagingEntries.h"
#include "LogNames.h"
#include "QVException.h"
#include "QVLog.h"
#include "QVStopWatch.h"
#include "SettingsGlobals.h"
#include "SleepMicroseconds.h"
#include "TCineForm.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TImage.h"
#include "TTimer.h"
#include "VclControls.h"
#include "ViewerStoreAccess.h"
#include "WinGuiThread.h"

#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int32_t CineLateStepsForWarning = 10;

// The windows that hold a playback thread (joined or not). GUI thread only.
std::vector<TFORM_MAIN*>& windowsWithPlayback()
{
    static std::vector<TFORM_MAIN*> windows;
    return windows;
}

void runCineWorker(TFORM_MAIN* viewer, CinePlayback* playback)
{
    QVStopWatch watch;
    // The steps shown and when the first and the last began: the interval
    // the playback kept, for the log.
    using Clock = std::chrono::steady_clock;
    int64_t steps = 0;
    Clock::time_point firstStep;
    Clock::time_point lastStep;
    while (viewer->CineRunning.load()) {
        watch.stop();
        watch.start();
        bool go = false;
        const Clock::time_point began = Clock::now();
        if (!CallOnGuiThread([&] { go = viewer->CineStep(playback->State); }) || !go)
            break;
        firstStep = steps == 0 ? began : firstStep;
        lastStep = began;
        ++steps;
        const int64_t elapsed = watch.getElapsed();
        int64_t wait = 0;
        if (!CallOnGuiThread([&] { wait = viewer->CinePace(playback->State, elapsed); }))
            break;
        if (wait > 0)
            SleepMicroseconds(static_cast<int32_t>(std::min<int64_t>(wait, std::numeric_limits<int32_t>::max())));
    }
    // However the loop ended, the window no longer plays.
    viewer->CineRunning = false;
    // The steps moved the bar while the scroll repaint held back (it does
    // nothing during a playback, and without the deferred redraw none was
    // left pending): it runs now on the GUI thread and brings the active
    // image, and with it the other viewports' scout lines, to the image shown.
    // Switched on through the GUI thread's sent work, which this worker already
    // hands its steps to, not by a queued call from here: the timer belongs to
    // the GUI thread.
    CallOnGuiThread([viewer] { viewer->ScrollTimer->SetEnabled(true); });
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(lastStep - firstStep).count();
    QV_LOG(QV_LOG_INFO, "Cine stopped: " << playback->LogName << " after " << steps << " steps"
                                         << (steps > 1 ? ", " + std::to_string(span / (steps - 1)) + " ms apart" : ""));
    playback->Finished->set();
}

// The leading number of an element of the series' image 1, 0 when it is
// absent or unreadable.
float imageElementNumber(TDataMan* store, const TImagingEntries* entries, int32_t series, uint16_t group,
                         uint16_t element)
{
    if (store == nullptr || entries == nullptr || entries->P_GetDOString == nullptr)
        return 0.0f;
    HGLOBAL handle = imagereading::RealHandle(*store, series, 1);
    if (handle == nullptr)
        return 0.0f;
    char buffer[128] = {};
    if (entries->P_GetDOString(handle, group, element, buffer, 127) < 0)
        return 0.0f;
    const double value = std::strtod(buffer, nullptr);
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

int32_t wholeMilliseconds(float value)
{
    const float limit = static_cast<float>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

} // namespace

int32_t TFORM_MAIN::GetCineRate()
{
    const int32_t rate = CineFrequenceDefault;
    if (Store() == nullptr || !Store()->IsSeriesLoaded(SeriesSlot))
        return rate;
    float elementValue = 0.0f;
    if (CineFrequenceGroup != 0 && CineFrequenceElement != 0)
        elementValue = imageElementNumber(Store(), Context.Imaging, SeriesSlot,
                                          static_cast<uint16_t>(CineFrequenceGroup),
                                          static_cast<uint16_t>(CineFrequenceElement));
    const float frameTime = imageElementNumber(Store(), Context.Imaging, SeriesSlot, 0x0018, 0x1063);
    if (frameTime != 0.0f)
        return wholeMilliseconds(frameTime);
    if (elementValue != 0.0f)
        return wholeMilliseconds(elementValue);
    return rate;
}

int32_t TFORM_MAIN::CineStartImage()
{
    // Without an active image the image of tile 1 is taken; the store is
    // never asked for an index below 1.
    int32_t image = GetActiveImageIndex();
    if (image < 1)
        image = TileImageIndex(PAN_TEMP_1);
    return std::max(image, 1);
}

int32_t TFORM_MAIN::CineImageFrameCount()
{
    const DataChange* change = LoadedDataChange(Store(), SeriesSlot, CineStartImage());
    return change != nullptr ? change->FrameCount : 1;
}

void TFORM_MAIN::StartCineImages(TCineForm* form)
{
    startCine(form, false);
}

void TFORM_MAIN::StartCineFrames(TCineForm* form)
{
    startCine(form, true);
}

CineStepState TFORM_MAIN::MakeCineState(TCineForm* form, bool frames)
{
    CineStepState state;
    state.Frames = frames;
    state.Form = form;
    state.Image = std::max(TileImageIndex(PAN_TEMP_1), 1);
    return state;
}

void TFORM_MAIN::startCine(TCineForm* form, bool frames)
{
    // One playback per window: a Start while it plays starts nothing more.
    if (CineRunning)
        return;
    joinCine();
    auto playback = std::make_unique<CinePlayback>();
    playback->State = MakeCineState(form, frames);
    playback->LogName =
        (frames ? "frames of image " + std::to_string(playback->State.Image) + " of "
                : std::string("images of ")) +
        SeriesLogName(Store() != nullptr ? Store()->HasSerieBilder(SeriesSlot) : nullptr, SeriesSlot);
    QV_LOG(QV_LOG_INFO, "Cine started: " << playback->LogName << " every " << CineInterval << " ms");
    CineRunning = true;
    try {
        playback->Thread = std::thread(runCineWorker, this, playback.get());
    } catch (const std::system_error& e) {
        CineRunning = false;
        QV_LOG(QV_LOG_ERROR, "Cine thread not started: " << e.what());
        return;
    }
    m_cine = std::move(playback);
    windowsWithPlayback().push_back(this);
}

bool TFORM_MAIN::CinePlaybackExists() const
{
    return m_cine != nullptr;
}

void TFORM_MAIN::joinCine()
{
    if (m_cine == nullptr)
        return;
    // The wait serves the steps the worker hands over meanwhile; they find
    // the flag clear and end the playback.
    m_cine->Finished->wait(INFINITE);
    if (m_cine->Thread.joinable())
        m_cine->Thread.join();
    m_cine.reset();
    auto& windows = windowsWithPlayback();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void TFORM_MAIN::StopCine()
{
    CineRunning = false;
    joinCine();
}

void TFORM_MAIN::StopCineOfSeries(int32_t series)
{
    // A copy: stopping changes the list.
    const std::vector<TFORM_MAIN*> windows = windowsWithPlayback();
    for (TFORM_MAIN* viewer : windows) {
        if (viewer->SeriesSlot == series)
            viewer->StopCine();
    }
}

void TFORM_MAIN::StopCineOfForm(const TCineForm* form)
{
    // As the form's Stop does: the flag cleared, the thread ends at its next
    // step. No wait here: the form may be closing inside a step's hand-off.
    for (TFORM_MAIN* viewer : windowsWithPlayback()) {
        if (viewer->CineRunning && viewer->m_cine != nullptr && viewer->m_cine->State.Form == form)
            viewer->CineRunning = false;
    }
}

std::vector<TFORM_MAIN::PausedCine> TFORM_MAIN::PauseCineOfSeries(int32_t series)
{
    std::vector<PausedCine> paused;
    // A copy: stopping changes the list.
    const std::vector<TFORM_MAIN*> windows = windowsWithPlayback();
    for (TFORM_MAIN* viewer : windows) {
        if (viewer->SeriesSlot != series)
            continue;
        // A playback that already ended is joined but not started again.
        if (viewer->CineRunning && viewer->m_cine != nullptr)
            paused.push_back({viewer, viewer->m_cine->State.Form, viewer->m_cine->State.Frames});
        viewer->StopCine();
    }
    return paused;
}

void TFORM_MAIN::ResumeCine(const std::vector<PausedCine>& paused)
{
    for (const PausedCine& cine : paused)
        cine.Viewer->startCine(cine.Form, cine.Frames);
}

void TFORM_MAIN::moveCineBar(int32_t scrollCode, int32_t position)
{
    bool doChange = true;
    ScrollBar1Scroll(scrollCode, position, doChange);
    if (doChange)
        ScrollBar1->SetPosition(position);
}

bool TFORM_MAIN::CineStep(CineStepState& state)
{
    if (!CineRunning)
        return false;
    try {
        const int32_t series = SeriesSlot;
        const SerieBilder* record =
            Store() != nullptr && Store()->IsSeriesLoaded(series) ? Store()->HasSerieBilder(series) : nullptr;
        if (record == nullptr) {
            CineRunning = false;
            return false;
        }
        Smooth = state.Form != nullptr && state.Form->cbSmooth->isChecked();
        const bool backwardAtEnd = state.Form != nullptr && state.Form->cbRunBackward->isChecked();
        if (state.Frames) {
            DataChange* change = LoadedDataChange(Store(), series, state.Image);
            if (change == nullptr) {
                CineRunning = false;
                return false;
            }
            state.Wrap = false;
            const int32_t count = std::max(change->FrameCount, 1);
            int32_t frame = std::clamp(change->CurrentFrame.load(), 0, count - 1);
            if (frame == count - 1) {
                if (backwardAtEnd) {
                    state.Backward = true;
                } else {
                    frame = 0;
                    state.Wrap = true;
                }
            }
            if (frame == 0)
                state.Backward = false;
            if (!state.Backward && !state.Wrap)
                frame = std::min(frame + 1, count - 1);
            else
                frame = std::max(frame - 1, 0);
            change->CurrentFrame.store(frame);
            FreePaintDC();
            if (count <= 1)
                CineRunning = false;
        } else {
            const int32_t count = record->ImageCount;
            int32_t& p = state.Image;
            if (p >= count && backwardAtEnd)
                state.Backward = true;
            if (p == 1)
                state.Backward = false;
            if (!state.Backward) {
                if (p < count) {
                    moveCineBar(escLineDown, ScrollBar1->Position() + 1);
                    ++p;
                } else {
                    moveCineBar(escPosition, ScrollBar1->Min());
                    p = 1;
                }
            } else if (p == 1) {
                moveCineBar(escPosition, ScrollBar1->Max());
                p = count;
            } else {
                moveCineBar(escLineUp, ScrollBar1->Position() - 1);
                --p;
            }
            if (count <= 1)
                CineRunning = false;
        }
        if (CineRepaintCall)
            CineRepaintCall();
        else
            WndProc(WM_USER + 1700, 0, 0);
        return true;
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "CineThreadProc qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "CineThreadProc bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "CineThreadProc unknown exception");
    }
    CineRunning = false;
    return false;
}

int64_t TFORM_MAIN::CinePace(CineStepState& state, int64_t elapsedMicroseconds)
{
    QLabel* warning = state.Form != nullptr ? state.Form->NoSpeedWarning : nullptr;
    const int64_t remaining = CineInterval - elapsedMicroseconds / 1000;
    if (remaining > 0) {
        state.Late = 0;
        if (warning != nullptr)
            warning->hide();
        return remaining * 1000;
    }
    if (++state.Late == CineLateStepsForWarning && warning != nullptr)
        warning->show();
    return 0;
}
