// The first image of a scanned folder in the first viewer, from the scan of
// its file until the import opens its study.

#include "FirstScannedImage.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "MonitorLayouts.h"
#include "ProgramContext.h"
#include "QVLog.h"
#include "SeriesDisplaySetUp.h"
#include "StartupGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "ViewerSeriesSlots.h"

#include <string_view>
#include <utility>
#include <vector>

namespace importsteps {

namespace {

// Image rows of a scan tried for the first image shown before one is given
// up: a folder of documents would otherwise have every file read twice.
constexpr int32_t FirstImageAttempts = 3;

} // namespace

FirstScannedImage::~FirstScannedImage()
{
    // A destructor must not throw: the slot then stays until the next open.
    GuardedCall("ScanImportFolder: release of the first image", [this] { Release(); });
}

bool FirstScannedImage::Offer(const TQVString& file)
{
    if (m_slot != NO_SERIES_SLOT || m_attempts >= FirstImageAttempts || m_context.Store == nullptr)
        return false;
    if (!DownloadFoldersLoaded || ItemOpening || !ViewerSeriesSlots(m_context.Viewers, false).empty())
        return false;
    TDataMan& store = *m_context.Store;
    TFORM_MAIN* viewer = m_context.Viewers[0][0];
    if (viewer == nullptr || !ViewerVisible(viewer))
        return false;
    ++m_attempts;
    const int32_t slot = m_form.GetFreeSeriesSlot();
    if (slot < 0 || slot >= NO_SERIES_SLOT || !m_form.Loader->GetStructMem(slot, 1))
        return false;
    // Opens asked for while the image is read wait, as during any open.
    struct Opening {
        bool Outer = ItemOpening;
        Opening() { ItemOpening = true; }
        ~Opening() { ItemOpening = Outer; }
    } opening;
    store.HasSerieBilder(slot)->ImageCount = 1;
    GuardedCall("BildInSpeicher", [&] { m_form.Loader->BildInSpeicher(file, false, slot, 1, true); });
    const HGLOBAL object = store.PeekHDO(slot, 1);
    const tagData* data = IsRealHdo(object) ? store.GetDataStruct(slot, 1) : nullptr;
    if (data == nullptr || data->DisplayWidth <= 0 || data->DisplayHeight <= 0) {
        // A document or an unreadable image: never shown, so nothing to tell.
        QV_LOG(QV_LOG_DEBUG, "ScanImportFolder: " << file << " not shown as the first image");
        store.UnloadSeries(slot);
        return false;
    }
    GuardedCall("AddScanlineInfoToStruct", [&] { m_form.Loader->AddScanlineInfoToStruct(slot, 1); });
    GuardedCall("AddOverlayInfoToStruct", [&] { m_form.AddOverlayInfoToStruct(slot, 1, false); });
    GuardedCall("AddOverlayInfoToStruct", [&] { m_form.AddOverlayInfoToStruct(slot, 1, true); });
    store.GetDATA(slot, 1)->SetName(std::string_view(file));
    m_slot = slot;
    m_file = file;
    viewer->FreePaintDC();
    viewer->SeriesSlot = slot;
    viewer->UpdateScrollRange();
    viewer->AlignSeriesImages();
    if (DataChange* first = store.HasDataChange(slot, 1))
        first->ActiveImage = true;
    QV_LOG(QV_LOG_INFO, "ScanImportFolder: " << file << " shown while the folder is scanned");
    SeriesDisplaySetUp(m_form, *viewer, slot);
    return true;
}

bool FirstScannedImage::stillShown(int32_t slot) const
{
    // The open of an item gives its series a tree item; the image shown
    // early has none and stays alone in its slot.
    TDataMan* store = m_context.Store;
    const SerieBilder* record = store != nullptr ? store->HasSerieBilder(slot) : nullptr;
    return record != nullptr && record->TreeItem == nullptr && record->ItemData == nullptr && record->ImageCount == 1
           && store->GetDATA(slot, 1)->Name() == std::string_view(m_file);
}

void FirstScannedImage::Release()
{
    const int32_t slot = std::exchange(m_slot, NO_SERIES_SLOT);
    if (slot == NO_SERIES_SLOT || !stillShown(slot))
        return;
    std::vector<TFORM_MAIN*> showing;
    for (const auto& monitor : m_context.Viewers)
        for (TFORM_MAIN* viewer : monitor)
            if (viewer != nullptr && viewer->SeriesSlot == slot)
                showing.push_back(viewer);
    for (TFORM_MAIN* viewer : showing)
        viewer->FreePaintDC();
    m_form.ReleaseSeries(slot);
    for (TFORM_MAIN* viewer : showing) {
        viewer->SeriesSlot = NO_SERIES_SLOT;
        viewer->UpdateScrollRange();
        viewer->RepaintTiles(0, true);
    }
}

} // namespace importsteps
