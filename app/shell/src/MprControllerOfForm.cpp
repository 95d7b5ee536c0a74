/*
 * Adapts the controller form to the interface the reconstructions use, and hands out the program's
 * one adapter and its context. Both program-wide functions read NEWDATAFORM at each call, so they
 * follow a change of form.
 */
#include "MprControllerOfForm.h"

#include "PendingSeriesViewer.h"
#include "TDataMan.h"
#include "TNEWDATAFORM.h"
#include "ViewerHooks.h"

#include <memory>

int32_t MprControllerOfForm::GetFreeSeriesSlot()
{
    return m_form.GetFreeSeriesSlot();
}

void MprControllerOfForm::ReleaseSeries(int32_t series)
{
    m_form.ReleaseSeries(series);
}

int32_t MprControllerOfForm::CompanionSlotOffset()
{
    return m_form.CompanionSlotOffset();
}

VoiLutParam* MprControllerOfForm::ManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create)
{
    // A call set on the form takes precedence; otherwise GetManualWindowEntry answers with the
    // same arguments.
    if (m_form.GetManualWindowEntryCall)
        return m_form.GetManualWindowEntryCall(viewer, series, image, create);
    return GetManualWindowEntry(viewer, series, image, create);
}

int32_t MprControllerOfForm::NextFreeSeriesNumber(IQVDataset* row)
{
    return m_form.NextFreeSeriesNumber(row);
}

void MprControllerOfForm::SetupMPRSeries(int32_t series)
{
    m_form.SetupMPRSeries(series);
}

int32_t MprControllerOfForm::ReconstructImageHeightFromSource(int32_t source, int32_t image)
{
    return m_form.ReconstructImageHeightFromSource(source, image);
}

const std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)>&
MprControllerOfForm::SlabBuildBitmapCall()
{
    return m_form.SlabBuildBitmapCall;
}

MprContext MprContextOf(TNEWDATAFORM& form)
{
    MprContext context;
    context.Viewer = ViewerContextOf(form);
    context.Loader = form.Loader;
    // Points into the form's own viewer table, so the context must not be used after the form is
    // gone.
    context.Viewers = &form.Context.Viewers;
    return context;
}

MprContext ProgramMprContext()
{
    return NEWDATAFORM != nullptr ? MprContextOf(*NEWDATAFORM) : MprContext{};
}

IMprController* ProgramMprController()
{
    // Made again when the program's form is another one (tests make several).
    static std::unique_ptr<MprControllerOfForm> seen;
    if (NEWDATAFORM == nullptr)
        return nullptr;
    // The adapter keeps a reference to its form, so it is compared by address and replaced for
    // another form. The replacement destroys the old adapter; callers should ask again instead of
    // keeping the pointer.
    if (seen == nullptr || &seen->Form() != NEWDATAFORM)
        seen = std::make_unique<MprControllerOfForm>(*NEWDATAFORM);
    return seen.get();
}
