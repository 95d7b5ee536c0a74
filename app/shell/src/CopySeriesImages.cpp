// Copying a run of images of a loaded series into another series slot (a
// print viewport's): each image is read again under its new number and takes
// over the display state the source image had reached.

#include "TNEWDATAFORM.h"

#include "GuardedCall.h"
#include "PendingSeriesViewer.h"
#include "QVLog.h"
#include "SeriesImageList.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Copies what describes the series as a whole. ImageCount is left out because CopySeriesImages
// counts it up image by image. ItemData is copied as a pointer, so both records then refer to the
// same item.
void copySeriesFields(const SerieBilder& s, SerieBilder& t)
{
    t.ShareChanges = s.ShareChanges;
    t.ScoutLinesAlways = s.ScoutLinesAlways;
    t.ShowScoutLines = s.ShowScoutLines;
    t.BodyPart = s.BodyPart;
    t.SeriesDescription = s.SeriesDescription;
    t.SeriesNumber = s.SeriesNumber;
    t.SeriesInstanceUID = s.SeriesInstanceUID;
    t.AcquisitionNumber = s.AcquisitionNumber;
    t.ScoutImage = s.ScoutImage;
    t.ShowAllScoutLines = s.ShowAllScoutLines;
    t.ShowAnnotationLegend = s.ShowAnnotationLegend;
    t.ShowOverlayPlanes = s.ShowOverlayPlanes;
    t.ItemData = s.ItemData;
    t.SyncScroll = s.SyncScroll;
    t.SyncReferenceSet = s.SyncReferenceSet;
    std::copy(std::begin(s.SyncReference), std::end(s.SyncReference), std::begin(t.SyncReference));
    t.EdgeEnhancement = s.EdgeEnhancement;
    t.EdgeDivisor = s.EdgeDivisor;
    t.EdgeStrength = s.EdgeStrength;
    t.IsReconstructed = s.IsReconstructed;
    t.SourceSeries = s.SourceSeries;
    t.SeriesKind = s.SeriesKind;
    t.MprVariant1 = s.MprVariant1;
    t.MprVariant2 = s.MprVariant2;
    t.MprVariant3 = s.MprVariant3;
    t.MprVariant4 = s.MprVariant4;
    t.MammoSide = s.MammoSide;
    t.RescaleCompared = s.RescaleCompared;
    t.RescaleVarying = s.RescaleVarying;
    t.ChosenSlope = s.ChosenSlope;
    t.ChosenIntercept = s.ChosenIntercept;
    t.ShowPRGraphics = s.ShowPRGraphics;
}

void clearReconstructionMark(SerieBilder& record)
{
    // The mark is spread over all these fields, so they are cleared together. The source becomes
    // -1 and not 0, because 0 is a valid series slot.
    record.IsReconstructed = false;
    record.SourceSeries = -1;
    record.SeriesKind = 0;
    record.MprVariant1 = false;
    record.MprVariant2 = false;
    record.MprVariant3 = false;
    record.MprVariant4 = false;
}

// The fields an image takes over once it has been read (the orientation
// slots, the window and the overlay layouts are copied by their own steps).
void copyImageFields(const DataChange& s, DataChange& t)
{
    t.bInvalidFile = s.bInvalidFile;
    t.Offline = s.Offline;
    t.ArchiveUnanswered = s.ArchiveUnanswered;
    t.StateText = s.StateText;
    t.StateTextMore = s.StateTextMore;
    t.FollowsSeriesChanges = s.FollowsSeriesChanges;
    t.Marked = s.Marked;
    t.Inverted = s.Inverted;
    t.DoseReport = s.DoseReport;
    t.PixelSpacing = s.PixelSpacing;
    t.SpacingFromImager = s.SpacingFromImager;
    t.SOPInstanceUID = s.SOPInstanceUID;
    t.FrameOfReferenceUID = s.FrameOfReferenceUID;
    t.Texts = s.Texts;
    t.PanX = s.PanX;
    t.PanY = s.PanY;
    t.Columns = s.Columns;
    t.Rows = s.Rows;
    t.ZoomOffset = s.ZoomOffset;
    t.FitPercent = s.FitPercent;
    t.ScoutLinesDrawn = s.ScoutLinesDrawn;
    t.PrintValue = s.PrintValue;
    t.SliceLocation = s.SliceLocation;
    // The frame number is read through load() and stored as a plain value. CopySeriesImages reads
    // it back from the target to decide which frame the window has to load.
    t.CurrentFrame = s.CurrentFrame.load();
    t.FrameCount = s.FrameCount;
    t.Requested = s.Requested;
    t.EdgeApplied = s.EdgeApplied;
    t.EdgeRedo = s.EdgeRedo;
    t.Photometric = s.Photometric;
    t.LossyCompressed = s.LossyCompressed;
    t.ColorImage = s.ColorImage;
    t.WindowSelected = s.WindowSelected;
    // The copy never starts as the active image, even when its source is the active one.
    t.ActiveImage = false;
    t.ScoutCandidates.assign(s.ScoutCandidates.begin(), s.ScoutCandidates.end());
    t.WindowTexts.assign(s.WindowTexts.begin(), s.WindowTexts.end());
}

void copyLayout(const std::unique_ptr<OverlayLayout>& source, std::unique_ptr<OverlayLayout>& target)
{
    // The layout is duplicated, not shared, because each image owns its own through a unique_ptr.
    // A source without a layout also removes the one the target got while being read.
    target = source ? std::make_unique<OverlayLayout>(*source) : nullptr;
}

// Whether a file of the series comes from the archive: a series of the
// navigator's tree, or a name whose last part starts with "#".
bool fromArchive(TNEWDATAFORM& form, const SerieBilder& source, const std::string& name)
{
    // Both kinds of slash end a folder part. For "/data/#17" the last slash is at 5, start is 6
    // and the character there is "#", so it counts as archived. For "/data/" start equals the
    // length 6, and the size test prevents reading past the end.
    const size_t slash = name.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return form.IsNavigatorItem(source.ItemData) || (start < name.size() && name[start] == '#');
}

} // namespace

// Checks the request, empties and reserves the target slot, copies the series fields and then
// handles one image at a time: read the file, take over the source's state, load it into the
// window. The unnamed bool has no effect. Nothing is returned, and a copy that stops early keeps
// the images already done.
void TNEWDATAFORM::CopySeriesImages(int32_t sourceSeries, int32_t firstSourceImage, int32_t targetSeries,
                                    int32_t firstTargetImage, int32_t count, bool, TForm* targetWindow,
                                    bool restoreWindow)
{
    // Only the first source image is checked here; the loop checks each further one and ends the
    // copy at the first that is not loaded.
    if (Context.Store == nullptr || !IsImageLoaded(sourceSeries, firstSourceImage))
        return;
    // Valid slots run from 0 to NO_SERIES_SLOT - 1. Source and target must differ, because the
    // target slot is released below and would take the source with it.
    if (targetSeries < 0 || targetSeries >= NO_SERIES_SLOT || targetSeries == sourceSeries) {
        QV_LOG(QV_LOG_ERROR, "CopySeriesImages: no copy of series " << sourceSeries << " into slot " << targetSeries);
        return;
    }
    // Image numbers start at 1. A count below 1 is an empty request and ends without a log line.
    if (firstTargetImage < 1 || count < 1)
        return;
    if (firstTargetImage > MAX_IMAGE_NUMBER) {
        QV_LOG(QV_LOG_ERROR, "CopySeriesImages: no image " << firstTargetImage << " in a series");
        return;
    }
    // A null window or a form of another class gives null here. The images are still copied then,
    // but the steps that load and repaint them are skipped.
    TFORM_MAIN* window = dynamic_cast<TFORM_MAIN*>(targetWindow);

    if (IsSeriesLoaded(targetSeries)) {
        ReleaseSeries(targetSeries);
        // The companion goes too, unless it is what is being copied.
        if (targetSeries + COMPANION_SLOT_OFFSET != sourceSeries)
            ReleaseSeries(targetSeries + COMPANION_SLOT_OFFSET);
    }
    // The store holds at most MAX_IMAGE_NUMBER images: a larger count would
    // overflow the last number.
    count = std::min(count, MAX_IMAGE_NUMBER);
    // With a first target image of 5 and a count of 3, last is 7. A run that would pass
    // MAX_IMAGE_NUMBER is cut off there: starting one below it with a count of 5 leaves two
    // images.
    const int32_t last = std::min(firstTargetImage + count - 1, MAX_IMAGE_NUMBER);
    Loader->GetStructMem(targetSeries, last - firstTargetImage + 1);

    SerieBilder* sourceRecord = Context.Store->HasSerieBilder(sourceSeries);
    SerieBilder* targetRecord = Context.Store->HasSerieBilder(targetSeries);
    if (sourceRecord == nullptr || targetRecord == nullptr)
        return;
    copySeriesFields(*sourceRecord, *targetRecord);
    // The source of a reconstruction is marked as its own source; its images
    // are files. The copy is read from them like any loaded series (marked,
    // it would be computed, and a source has nothing to compute from), and
    // the source gives up the mark.
    if (sourceRecord->SourceSeries == sourceSeries) {
        clearReconstructionMark(*sourceRecord);
        clearReconstructionMark(*targetRecord);
    }

    for (int32_t t = firstTargetImage; t <= last; ++t) {
        // Source and target advance together: with first source image 10 and first target image 1,
        // target 3 is read from source 12.
        const int32_t s = firstSourceImage + (t - firstTargetImage);
        // Reading may process messages: look both series up again each time.
        sourceRecord = Context.Store->HasSerieBilder(sourceSeries);
        targetRecord = Context.Store->HasSerieBilder(targetSeries);
        if (sourceRecord == nullptr || targetRecord == nullptr || !IsImageLoaded(sourceSeries, s))
            return;
        // A string of its own, because the source series may be released while the image is read,
        // and the name is needed until then.
        const std::string name(Context.Store->GetDATA(sourceSeries, s)->Name());
        // Counted up per image, so that a copy that ends early does not count images it never
        // began.
        targetRecord->ImageCount += 1;

        const DataChange* source = Context.Store->HasDataChange(sourceSeries, s);
        DataChange* target = Context.Store->GetDataChange(targetSeries, t);
        if (source == nullptr || target == nullptr)
            return;
        // These values are put in place before the image is read; the rest of the state follows
        // after it. The server dataset is duplicated because each image owns its own.
        target->PixelDataOffset = source->PixelDataOffset;
        target->ReconstructionValue = source->ReconstructionValue;
        target->ServerDataset = source->ServerDataset ? CopyRowDataset(source->ServerDataset.get()) : nullptr;
        Context.Store->GetDATA(targetSeries, t)->SetName(name);

        const bool archive = fromArchive(*this, *sourceRecord, name);
        // Each step is guarded on its own, so an exception in one does not keep the following ones
        // from running. The pixels are read first, then the scan line and overlay details are
        // added for the same image.
        GuardedCall("BildInSpeicher", [&] { Loader->BildInSpeicher(name, archive, targetSeries, t, restoreWindow); });
        GuardedCall("AddScanlineInfoToStruct", [&] { Loader->AddScanlineInfoToStruct(targetSeries, t); });
        GuardedCall("AddOverlayInfoToStruct", [&] { AddOverlayInfoToStruct(targetSeries, t, false); });
        GuardedCall("AddOverlayInfoToStruct", [&] { AddOverlayInfoToStruct(targetSeries, t, true); });

        // The pointers from before the read may be stale by now, so all three are looked up again
        // before anything is copied through them.
        sourceRecord = Context.Store->HasSerieBilder(sourceSeries);
        source = Context.Store->HasDataChange(sourceSeries, s);
        target = Context.Store->HasDataChange(targetSeries, t);
        if (sourceRecord == nullptr || source == nullptr || target == nullptr) {
            QV_LOG(QV_LOG_WARN, "CopySeriesImages: a series was released during the copy");
            return;
        }
        copyLayout(source->ScreenOverlay, target->ScreenOverlay);
        copyLayout(source->PrintOverlay, target->PrintOverlay);
        // Comes after the read, so that the state the source had reached replaces what reading the
        // file has set.
        copyImageFields(*source, *target);
        CopyImageAnnotations(sourceSeries, s, targetSeries, t);
        // Must follow copyImageFields, which has just copied the source's pan; for sides 1 and 2
        // the copy starts unpanned.
        if (sourceRecord->MammoSide == 1 || sourceRecord->MammoSide == 2) {
            target->PanX = 0;
            target->PanY = 0;
        }
        // Slot 0 is left out and keeps what reading the image put there.
        for (int slot = 1; slot < DataChange::ORIENTATION_SLOTS; ++slot)
            target->Orientation[slot] = source->Orientation[slot];

        // The window: the manual entry's values, the entry at the same place
        // of the list, and the window record's centre and width.
        const auto manualEntry = [&](int32_t series, int32_t image, bool create) -> VoiLutParam* {
            // The hook, when set, takes the place of the global function for both source and
            // target.
            return GetManualWindowEntryCall ? GetManualWindowEntryCall(window, series, image, create)
                                            : ::GetManualWindowEntry(window, series, image, create);
        };
        // The source is asked without creating an entry, so copying does not change it. Only when
        // it has one is an entry created for the target.
        if (const VoiLutParam* sourceManual = manualEntry(sourceSeries, s, false)) {
            if (VoiLutParam* targetManual = manualEntry(targetSeries, t, true)) {
                targetManual->Centre = sourceManual->Centre;
                targetManual->Width = sourceManual->Width;
            }
        }
        // CurrentVoiLut points into the image's own list, so the position is carried over and not
        // the pointer. If the source uses index 2 and the target's list has only two entries, the
        // target keeps its own choice.
        const auto& sourceList = source->VoiLutParmList;
        const auto position = std::find(sourceList.begin(), sourceList.end(), source->CurrentVoiLut);
        if (source->CurrentVoiLut != nullptr && position != sourceList.end()) {
            const size_t index = static_cast<size_t>(position - sourceList.begin());
            if (index < target->VoiLutParmList.size())
                target->CurrentVoiLut = target->VoiLutParmList[index];
        }
        const tagCW* sourceWindow = Context.Store->GetCWStruct(sourceSeries, s);
        tagCW* targetWindowRecord = Context.Store->GetCWStruct(targetSeries, t);
        targetWindowRecord->Centre = sourceWindow->Centre;
        targetWindowRecord->Width = sourceWindow->Width;

        if (window != nullptr) {
            // Frame 0 is loaded in every case, then the frame taken over from the source if it is
            // another one. The window values are already set at this point.
            window->LoadImageFinal(targetSeries, t, 0, false);
            const int32_t frame = target->CurrentFrame.load();
            if (frame != 0)
                window->LoadImageFinal(targetSeries, t, frame, false);
        }
        // Either image may be gone after the window has loaded the new one, so both are checked
        // before their headers are used.
        if (Context.Store->HasDataChange(targetSeries, t) == nullptr ||
            Context.Store->HasDataChange(sourceSeries, s) == nullptr)
            return;
        const tagData* sourceHeader = Context.Store->GetDataStruct(sourceSeries, s);
        tagData* targetHeader = Context.Store->GetDataStruct(targetSeries, t);
        // Set after the window's loading, so that the source's display size is the one that
        // remains.
        targetHeader->DisplayWidth = sourceHeader->DisplayWidth;
        targetHeader->DisplayHeight = sourceHeader->DisplayHeight;

        if (window != nullptr) {
            // Alignment and scroll range come first because the new image changes them; then only
            // its own tile is repainted, so the images appear one by one.
            window->AlignSeriesImages();
            window->UpdateScrollRange();
            window->ScoutRedrawFlag = false;
            window->RepaintTile(window->TileOfImage(t), t);
        }
    }
}
