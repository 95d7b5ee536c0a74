// Bringing an image of the window's series into memory when it is to be
// shown, and fitting the images of a mammography series against the side of
// the tile their breast faces.

#include "TFORM_MAIN.h"

#include "DicomDisplayFormats.h"
#include "FrameGroups.h"
#include "GuardedCall.h"
#include "MammographyMode.h"
#include "PathParts.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TImage.h"
#include "TItemData.h"
#include "TextOverlay.h"
#include "ViewerTruncation.h"
#include "WindowKinds.h"

#include <cmath>

// Has the loader read an image into the store, then adds scanline data, overlay text and, by the
// kind of series, either the alignment of the whole series or the state of buttons and scout
// inset. Everything passes through the store's records for a series and image number, so each
// later step finds there what the earlier ones left. When another frame of a loaded image is
// shown, geometry, window values and overlay text are brought up to date in the same records
// without reading the image again.
void TFORM_MAIN::LoadImage(int32_t series, int32_t image)
{
    QV_LOG(QV_LOG_TRACE, "LoadImage (serie:" << series << ", image: " << image << ")");
    IViewerImageLoading* loader = Context.Loader.get();
    if (Store() == nullptr || loader == nullptr || Context.Imaging == nullptr ||
        Context.OverlayLayouts == nullptr)
        return;
    // The store's lookups would make the records of a missing image.
    if (!Store()->IsImageLoaded(series, image)) {
        QV_LOG(QV_LOG_WARN, "LoadImage (serie:" << series << ", image: " << image << "): no such image");
        return;
    }
    // An object, or a read that already failed: nothing to do.
    if (Store()->PeekHDO(series, image) != nullptr)
        return;

    const TQVString name = std::string(Store()->GetDATA(series, image)->Name());
    const TQVString last = ExtractLastPathPart(name);
    const SerieBilder* record = Store()->HasSerieBilder(series);
    TItemData* item = record != nullptr ? record->ItemData : nullptr;

    GuardedCall("BildInSpeicher", [&] {
        // The mark and any folder before it are dropped, so a name ending in "#abc" is asked for
        // as "abc". Such names and those of navigator items pass true as the second argument,
        // other names pass false.
        if (!last.empty() && last[0] == '#')
            loader->BildInSpeicher(last.substr(1), true, series, image, true);
        else if (item != nullptr && item->IsNavigatorItem())
            loader->BildInSpeicher(name, true, series, image, true);
        else
            loader->BildInSpeicher(name, false, series, image, true);
    });
    GuardedCall("AddScanlineInfoToStruct", [&] { loader->AddScanlineInfoToStruct(series, image); });
    ComposeOverlays(series, image);

    // The kind is read from image 1 even when a later image is loaded, so one answer holds for the
    // whole series.
    if (loader->IsMRCTorPT(series, 1))
        if (DataChange* change = Store()->HasDataChange(series, image))
            change->FollowsSeriesChanges = true;

    if (item != nullptr && item->IsMammo()) {
        if (image == 1) {
            SwitchButtonsOn = false;
            ScoutInsetShown = false;
        }
        // Runs after each image of the series that loads, not just the first, so images already in
        // the store are fitted again too.
        AlignSeriesImages();
    } else if (image == 1) {
        SwitchButtonsOn = true;
        if (ScoutImageInImageNew)
            ScoutInsetShown = true;
    }
}

void TFORM_MAIN::ComposeOverlays(int32_t series, int32_t image)
{
    // LoadImage has checked both pointers before, but FollowShownFrame checks only Imaging, and
    // both are dereferenced below.
    if (Context.OverlayLayouts == nullptr || Context.Imaging == nullptr)
        return;
    const TextOverlaySources overlaySources{*Context.OverlayLayouts, *Context.Imaging, Context.IsMammography,
                                            [](const TQVString& text) { return FormatDicomDate(text); }};
    GuardedCall("AddOverlayInfoToStruct",
                [&] { ComposeTextOverlay(Store(), overlaySources, series, image, false); });
    GuardedCall("AddOverlayInfoToStruct",
                [&] { ComposeTextOverlay(Store(), overlaySources, series, image, true); });
}

namespace {

// The file's window in use (not one the user made, nor an automatic level)
// takes the centre and width the frame's own Frame VOI LUT gives at the same
// place among the file's windows. False when it stays as it was.
bool takeFrameWindow(const TImagingEntries& entries, HGLOBAL hdo, int32_t frame, VoiLutParam* current)
{
    // Both library entries must exist before anything is read, since a list that could not be
    // given back would leak. A number of 0 or less has no place among the file's windows to match.
    if (current == nullptr || current->Kind != VOI_KIND_WINDOW || current->Number <= 0 || IsManualWindow(current) ||
        entries.P_ReadWindowParameter == nullptr || entries.P_DeleteVoiLutParam == nullptr)
        return false;
    // The frame's entries go back to the library however the read ends.
    struct FrameWindows
    {
        const TImagingEntries& Entries;
        TVoiLutParamList List;
        ~FrameWindows()
        {
            for (VoiLutParam* window : List)
                Entries.P_DeleteVoiLutParam(window);
        }
    } frameWindows{entries, {}};
    const TVoiLutParamList& windows = frameWindows.List;
    entries.P_ReadWindowParameter(hdo, &frameWindows.List, nullptr, frame, 0, 0);
    bool changed = false;
    // Windows are paired by number, not by position in the list. If window 2 is in use with 40/400
    // and the frame's window 2 says 50/350, the current one becomes 50/350 in place and the result
    // is true; equal values leave it false and spare the caller a rebuild.
    for (const VoiLutParam* window : windows)
        if (window != nullptr && window->Kind == VOI_KIND_WINDOW && window->Number == current->Number &&
            (window->Centre != current->Centre || window->Width != current->Width)) {
            current->Centre = window->Centre;
            current->Width = window->Width;
            changed = true;
        }
    return changed;
}

} // namespace

void TFORM_MAIN::FollowShownFrame(int32_t series, int32_t image, int32_t frame)
{
    DataChange* change = Store() != nullptr ? Store()->HasDataChange(series, image) : nullptr;
    if (change == nullptr || !change->HasFrameGroups || change->GroupsFrame == frame || Context.Imaging == nullptr)
        return;
    const HGLOBAL hdo = Store()->PeekHDO(series, image);
    // A peeked value can be non-null and still be only a marker, which must not reach the library
    // as an object.
    if (hdo == nullptr || IsGlobalMarker(hdo))
        return;
    const HGLOBAL object = Store()->GetHDO(series, image);
    GuardedCall("TakeFrameGeometry", [&] { TakeFrameGeometry(*Context.Imaging, object, frame, *change); });
    GuardedCall("TakeFrameWindow", [&] {
        if (!takeFrameWindow(*Context.Imaging, object, frame, change->CurrentVoiLut))
            return;
        // A true result above proves that CurrentVoiLut is not null. The store's separate copy of
        // centre and width has to follow it, or the two would disagree.
        if (tagCW* cw = Store()->GetCWStruct(series, image)) {
            cw->Centre = change->CurrentVoiLut->Centre;
            cw->Width = change->CurrentVoiLut->Width;
        }
        // A frame already built with another frame's window is built again.
        const BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(series, image, frame);
        if (tagFrameDataEx* frameData = Store()->GetFrameData(series, image, frame);
            frameData != nullptr && bitmap != nullptr && bitmap->IsAllocated())
            frameData->FrameWindowChanged = true;
    });
    // Comes last so that the text is composed from the new values, and also runs when the window
    // stayed the same, because the geometry may have changed.
    ComposeOverlays(series, image);
}

void TFORM_MAIN::AlignSeriesImages()
{
    const int32_t s = SeriesSlot;
    if (Store() == nullptr || Context.Scratch == nullptr || PAN_TEMP_1 == nullptr ||
        !Store()->IsSeriesLoaded(s))
        return;
    const SerieBilder* record = Store()->HasSerieBilder(s);
    if (record == nullptr)
        return;
    const int32_t w = PAN_TEMP_1->width();
    const int32_t h = PAN_TEMP_1->height();
    const bool fullSize = MammographyMode == 5 || MammographyMode == 6;

    for (int32_t i = 1; i <= record->ImageCount; ++i) {
        if (!Store()->IsImageLoaded(s, i))
            continue;
        // Takes height before width. The result lands in the shared PaintRect, which the next
        // image overwrites, so its left edge must be read in this same round.
        FitImageToTile(s, i, h, w);
        const int32_t side = record->MammoSide;
        if (side != 1 && side != 2)
            continue;
        DataChange* change = Store()->HasDataChange(s, i);
        const DataChange* first = Store()->IsImageLoaded(s, 1) ? Store()->HasDataChange(s, 1) : nullptr;
        const tagData* header = Store()->GetDataStruct(s, i);
        if (change == nullptr || header == nullptr)
            continue;
        // The edge of the fit just computed.
        const int32_t left = Context.Scratch->PaintRect.left;
        // Right breasts against the left edge, left breasts against the right.
        const double sign = side == 1 ? 1.0 : -1.0;
        if (fullSize) {
            // Every image takes its zoom from image 1's fit, which keeps the series at one scale:
            // a fit of 40 passes on 60, and a missing image 1 counts as 0 and passes on 100.
            const double firstFit = first != nullptr ? first->FitPercent : 0.0;
            change->ZoomOffset = PixelsToRelative(w, 100.0 - firstFit);
            // Half the difference is what overhangs on each side of a centred image: a tile 1000
            // wide and a display width of 3000 give 1000, and side 1 shifts by plus that amount to
            // bring the image's left edge to the tile's.
            const int32_t dx = TruncateToInt(std::fabs(static_cast<double>(w) - header->DisplayWidth) * 0.5);
            const int32_t dy = TruncateToInt(std::fabs(static_cast<double>(h) - header->DisplayHeight) * 0.5);
            change->PanY = TruncateToInt(PixelsToPan(w, -dy));
            change->PanX = TruncateToInt(PixelsToPan(w, sign * dx));
        } else {
            change->ZoomOffset = 0.0;
            change->PanY = 0;
            // A centred image 600 wide in a tile of 1000 has left at 200: side 1 moves it by -200
            // to start at 0, side 2 by +200 to end at 1000.
            change->PanX = TruncateToInt(PixelsToPan(w, -sign * left));
        }
    }
}
