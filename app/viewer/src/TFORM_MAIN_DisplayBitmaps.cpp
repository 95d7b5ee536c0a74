// Building the display bitmap of one frame of an image in memory: a copy of
// the same file already decoded for another image, or a render by the
// imaging library; then overlay planes, window, inversion, colour detection,
// the stored orientation and the fit into the tile.
//
// A frame the library cannot render gets no picture: an empty black bitmap
// would look like an image. Its bitmap keeps a described size without pixels
// (IsFailedFrameBitmap), the failure is logged, and the tile painter shows
// its state screen for that frame. A single-frame image is marked
// bInvalidFile as a whole; the other frames of a multi-frame image are built
// and shown as usual.

#include "TFORM_MAIN.h"

#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "OverlayPlaneBurnIn.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "StoredOrientationImages.h"
#include "QVNumberText.h"
#include "StoredTransforms.h"
#include "TDataMan.h"
#include "TImage.h"
#include "TItemData.h"
#include "ValueTextParsers.h"
#include "ViewerStoreAccess.h"

#include <algorithm>
#include <exception>

namespace {

// The records of one image the build reads and writes; all present or the
// image is not built.
struct ImageRecords {
    DataChange* change = nullptr;
    SerieBilder* record = nullptr;
    tagCtrl* ctrl = nullptr;
    tagCW* cw = nullptr;
    tagData* header = nullptr;
    TQVString name;
};

bool fetchRecords(TDataMan* store, const ViewerContext& context, int32_t series, int32_t image,
                  ImageRecords& r)
{
    if (store == nullptr || context.Loader == nullptr || context.Imaging == nullptr ||
        !store->IsImageLoaded(series, image))
        return false;
    r.change = store->HasDataChange(series, image);
    r.record = store->HasSerieBilder(series);
    r.ctrl = store->GetControlStruct(series, image);
    r.cw = store->GetCWStruct(series, image);
    r.header = store->GetDataStruct(series, image);
    const tagDATA* data = store->GetDATA(series, image);
    if (r.change == nullptr || r.record == nullptr || r.ctrl == nullptr || r.cw == nullptr || r.header == nullptr ||
        data == nullptr)
        return false;
    r.name = std::string(data->Name());
    return true;
}

bool isColourPhotometric(const TQVString& photometric)
{
    for (const char* kind : {"RGB", "BGR", "COLOR", "YBR"})
        if (photometric.find(kind) != TQVString::npos)
            return true;
    return false;
}

// The window shared by the series: image 1's while the series shares its
// changes and image 1's window was not chosen from its list, the source
// series' image 1 for a reconstruction.
void adoptSeriesWindow(TDataMan* store, int32_t series, const SerieBilder& record, tagCW& cw)
{
    if (record.ShareChanges && ImageInStore(store, series, 1)) {
        const DataChange* first = store->HasDataChange(series, 1);
        if (first != nullptr && !first->WindowSelected) {
            const tagCW* firstCw = store->GetCWStruct(series, 1);
            cw.Centre = firstCw->Centre;
            cw.Width = firstCw->Width;
        }
    }
    if (record.IsReconstructed && SeriesInStore(store, record.SourceSeries) &&
        ImageInStore(store, record.SourceSeries, 1)) {
        const tagCW* sourceCw = store->GetCWStruct(record.SourceSeries, 1);
        cw.Centre = sourceCw->Centre;
        cw.Width = sourceCw->Width;
    }
}

} // namespace

bool TFORM_MAIN::IsFailedFrameBitmap(const BITMAPHANDLE* bitmap)
{
    return bitmap != nullptr && !bitmap->IsAllocated() && bitmap->Width > 0 && bitmap->Height > 0;
}

void TFORM_MAIN::LoadImageFinal(int32_t series, int32_t image, int32_t frame, bool stopOnFailure)
{
    QV_LOG(QV_LOG_TRACE, "LoadImageFinal (serie:" << series << ", image: " << image << ", frame: " << frame << ")");
    ImageRecords r;
    if (!fetchRecords(Store(), Context, series, image, r)) {
        QV_LOG(QV_LOG_WARN, "LoadImageFinal (serie:" << series << ", image: " << image << "): image not loaded");
        return;
    }
    DataChange& change = *r.change;
    SerieBilder& record = *r.record;
    tagCtrl& ctrl = *r.ctrl;
    tagCW& cw = *r.cw;
    // Present: the records are only read with a loader and the entries.
    IViewerImageLoading& loader = *Context.Loader;
    const TImagingEntries& entries = *Context.Imaging;
    const bool restore = change.RestoreWindow;
    bool copied = false;

    if (frame >= 0 && frame < change.FrameCount) {
        BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(series, image, frame);
        tagFrameDataEx* frameData = Store()->GetFrameData(series, image, frame);
        if (bitmap == nullptr || frameData == nullptr)
            return;
        if (IsFailedFrameBitmap(bitmap)) {
            QV_LOG(QV_LOG_TRACE, "LoadImageFinal: frame " << frame << " of " << r.name << " failed before");
            return;
        }

        ctrl.Frame = frame;
        cw.Valid = 1;

        // Automatic level: always for CR, else only with the setting.
        if (AnsiUpperCase(r.header->Modality) == "CR")
            cw.AutoLevel = 1;
        else if (!Autolevel)
            cw.AutoLevel = 0;

        int16_t status = 0;
        bool renderFailed = false;

        // A copy of the same file decoded for another image.
        try {
            int32_t sourceSeries = -1;
            int32_t sourceImage = -1;
            if (!record.IsReconstructed && loader.ReuseIdenticalImages())
                copied = loader.CopyIdenticalDecodedImage(r.name, sourceSeries, sourceImage, frame, bitmap) &&
                         bitmap->IsAllocated();
            if (copied) {
                const DataChange* source = Store()->HasDataChange(sourceSeries, sourceImage);
                // The whole records; the window table is a copy of its own.
                ctrl = *Store()->GetControlStruct(sourceSeries, sourceImage);
                cw = *Store()->GetCWStruct(sourceSeries, sourceImage);
                const double renderedCentre = cw.Centre;
                const double renderedWidth = cw.Width;
                if (restore) {
                    const TQVString firstText =
                        source != nullptr && !source->WindowTexts.empty() ? source->WindowTexts.front() : TQVString();
                    TQVString before;
                    TQVString after;
                    SplitAtBrokenBar(firstText, before, after);
                    bool rangeError = false;
                    cw.Width = qvnum::strtodC(before.c_str(), rangeError);
                    cw.Centre = qvnum::strtodC(after.c_str(), rangeError);
                }
                adoptSeriesWindow(Store(), series, record, cw);
                // The copied pixels show the source's window and inversion;
                // this image's own state wins.
                if (source != nullptr && source->Inverted != change.Inverted)
                    L_InvertBitmap(bitmap);
                // A window other than the one the pixels show is rendered
                // at the next paint, as after a window change.
                const bool windowDiffers = cw.Centre != renderedCentre || cw.Width != renderedWidth;
                change.WindowChanged = windowDiffers;
                frameData->FrameWindowChanged = windowDiffers;
                ctrl.Frame = frame;
            }
        } catch (...) {
            copied = false;
        }

        if (!copied) {
            // A later frame comes as its own object holding only that frame.
            if (frame > 0) {
                const HGLOBAL frameObject = loader.getFrameDO(
                    series, image, frame, record.ItemData != nullptr && record.ItemData->IsNavigatorItem());
                if (frameData->FrameHDO != frameObject) {
                    if (IsRealHdo(frameData->FrameHDO) && entries.P_FreeOffisDataset != nullptr)
                        entries.P_FreeOffisDataset(frameData->FrameHDO);
                    GlobalFree(frameData->FrameHDO);
                }
                frameData->FrameHDO = frameObject;
            }
            ctrl.ConvertOptions = 64;
            ctrl.ConvertMode[0] = 0;
            ctrl.ConvertMode[1] = 0;
            // The series' window goes into the render, so that the pixels
            // and the window values shown with them agree.
            try {
                adoptSeriesWindow(Store(), series, record, cw);
            } catch (...) {
                status = -45;
            }

            try {
                const bool firstOfMulti = change.FrameCount > 1 && frame == 0;
                DcmFileFormat* laterFile = change.FrameCount > 1 && frame > 0 ? change.DisplayFileFormat : nullptr;
                DcmFileFormat* kept = change.KeptFileFormat;
                const HGLOBAL hdo = Store()->GetHDO(series, image);
                int16_t result = -1;
                if (entries.P_GenerateLeadBitmap != nullptr)
                    result = entries.P_GenerateLeadBitmap(hdo, bitmap, &ctrl, &cw, frameData, change.CurrentVoiLut, "",
                                                          &change.StateText, &change.StateTextMore, &laterFile, &kept,
                                                          nullptr, firstOfMulti ? 1 : 0, 0, nullptr);
                else
                    change.StateText = "no imaging library";
                if (result < 0 || !bitmap->IsAllocated()) {
                    renderFailed = true;
                } else {
                    if (firstOfMulti) {
                        // Frame 0 hands the parsed file to the later frames;
                        // a file object it replaces goes back.
                        if (change.DisplayFileFormat != nullptr && change.DisplayFileFormat != kept &&
                            change.DisplayFileFormat != change.KeptFileFormat && entries.P_DeleteFileFormat != nullptr)
                            entries.P_DeleteFileFormat(change.DisplayFileFormat);
                        change.DisplayFileFormat = kept;
                    }
                    record.HasOverlayPlanes =
                        ::AddOverlayData(entries, Context.OverlayBurnIn, hdo, bitmap, true);
                    try {
                        ::AddOverlayData(entries, Context.OverlayBurnIn, hdo, bitmap, false);
                    } catch (...) {
                        // Overlay planes that cannot be burnt in are left out; the image shows without them.
                    }
                    if (change.KeptFileFormat == kept)
                        loader.FreeCachedDicomObjects();
                    if (!UseBitmapWindow(series, image) && change.CurrentVoiLut != nullptr) {
                        L_SetPaintContrast(bitmap, NegatedSaturating(cw.Width));
                        L_SetPaintIntensity(bitmap, NegatedSaturating(cw.Centre));
                    }
                    change.WindowChanged = false;
                    frameData->FrameWindowChanged = false;
                    if (change.Inverted)
                        L_InvertBitmap(bitmap);
                }
            } catch (const std::exception& e) {
                renderFailed = true;
                change.StateTextMore = e.what();
            } catch (...) {
                renderFailed = true;
            }
        }

        if (frame == 0 && isColourPhotometric(change.Photometric))
            change.ColorImage = true;
        ctrl.Width = change.Columns;
        ctrl.Height = change.Rows;
        if (!copied && !renderFailed)
            loader.MarkTwoToneImage(series, image);

        if (renderFailed || status != 0 || !bitmap->IsAllocated()) {
            // No picture for the frame: its size without pixels marks it.
            L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), std::max(r.header->DisplayWidth, 1),
                         std::max(r.header->DisplayHeight, 1), 8);
            if (change.FrameCount <= 1)
                change.bInvalidFile = true;
            if (change.Offline) {
                QV_LOG(QV_LOG_WARN, "Offline file loaded: " << r.name);
            }
            if (change.Offline)
                loader.StartMakeOfflineTimer(series);
            QV_LOG(QV_LOG_WARN, "Invalid file loaded: " << r.name);
            // The library's texts say why; one it left empty makes no line.
            if (!change.StateText.empty())
                QV_LOG(QV_LOG_WARN, change.StateText);
            if (!change.StateTextMore.empty())
                QV_LOG(QV_LOG_WARN, change.StateTextMore);
            if (change.FrameCount > 1)
                QV_LOG(QV_LOG_WARN, "LoadImageFinal: frame " << frame << " of " << change.FrameCount
                                                             << " has no picture; the other frames stay viewable");
            if (stopOnFailure)
                return;
        }
    }

    // The frame just built is turned once by the image's own orientation; a
    // series that shares its changes then moves the image to image 1's (each
    // frame once, the size exchanged once when the quarter-turn state
    // changes).
    if (frame >= 0 && frame < change.FrameCount)
        ::ApplyStoredOrientation(*Store(), series, image, frame);
    if (image > 1)
        ::ApplySeriesChangesToImage(*Store(), series, image,
                                    [this](int32_t replaySeries, int32_t replayImage) {
                                        ApplyStoredTransforms(Store(), replaySeries, replayImage, true);
                                    });
    if (PAN_TEMP_1 != nullptr)
        FitImageToTile(series, image, PAN_TEMP_1->height(), PAN_TEMP_1->width());
}
