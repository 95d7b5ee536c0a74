#include "MprControllerOfForm.h"

#include "PendingSeriesViewer.h"
#include "SlicePlaneKey.h"
#include "TNEWDATAFORM.h"

#include <memory>

bool MprControllerOfForm::IsSeriesLoaded(int32_t series)
{
    return m_form.IsSeriesLoaded(series);
}

bool MprControllerOfForm::IsImageLoaded(int32_t series, int32_t image)
{
    return m_form.IsImageLoaded(series, image);
}

int32_t MprControllerOfForm::GetFreeSeriesSlot()
{
    return m_form.GetFreeSeriesSlot();
}

bool MprControllerOfForm::GetStructMem(int32_t series, int32_t count)
{
    return m_form.Loader->GetStructMem(series, count);
}

void MprControllerOfForm::ReleaseSeries(int32_t series)
{
    m_form.ReleaseSeries(series);
}

int32_t MprControllerOfForm::CompanionSlotOffset()
{
    return m_form.CompanionSlotOffset();
}

int32_t MprControllerOfForm::BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series,
                                            int32_t image, bool restoreWindow)
{
    return m_form.Loader->BildInSpeicher(fileName, fromArchive, series, image, restoreWindow);
}

void MprControllerOfForm::AddScanlineInfoToStruct(int32_t series, int32_t image)
{
    m_form.Loader->AddScanlineInfoToStruct(series, image);
}

void MprControllerOfForm::AddOverlayInfoToStruct(int32_t series, int32_t image, bool print)
{
    m_form.AddOverlayInfoToStruct(series, image, print);
}

void MprControllerOfForm::ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize)
{
    m_form.ApplyStoredTransforms(series, image, keepSize);
}

void MprControllerOfForm::ApplySeriesChangesToImage(int32_t series, int32_t image)
{
    m_form.ApplySeriesChangesToImage(series, image);
}

void MprControllerOfForm::ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image)
{
    m_form.Loader->ReadGeometryTags(dataset, series, image);
}

void MprControllerOfForm::SetImageWindowValues(int32_t series, int32_t image, int32_t width, int32_t centre)
{
    m_form.SetImageWindowValues(series, image, width, centre);
}

VoiLutParam* MprControllerOfForm::ManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create)
{
    if (m_form.GetManualWindowEntryCall)
        return m_form.GetManualWindowEntryCall(viewer, series, image, create);
    return GetManualWindowEntry(viewer, series, image, create);
}

int32_t MprControllerOfForm::SlicePlaneKey(IQVDataset* dataset)
{
    return SlicePlaneKeyOf(dataset);
}

int32_t MprControllerOfForm::GetImagePlaneKey(int32_t series, int32_t image)
{
    return m_form.Loader->GetImagePlaneKey(series, image);
}

void MprControllerOfForm::GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z)
{
    m_form.GetImageCentre(series, image, x, y, z);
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

TFORM_MAIN* MprControllerOfForm::FindFreeViewport(int32_t monitor)
{
    return m_form.ViewerGrid->FindFreeViewport(monitor);
}

void MprControllerOfForm::ScrollToDot(QObject* viewer, int32_t x, int32_t y, int32_t series, int32_t image, bool mark)
{
    m_form.scrollToDot(viewer, x, y, series, image, mark);
}

TImagingEntries& MprControllerOfForm::Imaging()
{
    return m_form.ImagingEntries;
}

const std::function<void(TFORM_MAIN* viewer, int32_t series, int32_t image)>& MprControllerOfForm::SlabBuildBitmapCall()
{
    return m_form.SlabBuildBitmapCall;
}

IMprController* ProgramMprController()
{
    // Made again when the program's form is another one (tests make several).
    static std::unique_ptr<MprControllerOfForm> seen;
    if (NEWDATAFORM == nullptr)
        return nullptr;
    if (seen == nullptr || &seen->Form() != NEWDATAFORM)
        seen = std::make_unique<MprControllerOfForm>(*NEWDATAFORM);
    return seen.get();
}
