// Applying an image's window to its display bitmap: rendered into the pixels
// by the imaging library, or, for colour images and lookup-table windows,
// set as the bitmap's two paint adjustments.

#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "OverlayPlaneBurnIn.h"
#include "QVLog.h"
#include "StoredOrientationImages.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "ViewerStoreAccess.h"
#include "ViewerTruncation.h"
#include "WindowKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Gives the image's kept objects back to the library before the record
// forgets them (a re-render without keep leaves none).
void releaseKeptObjects(DataChange& change, const TImagingEntries& entries)
{
    if (change.KeptFileFormat != nullptr && change.KeptFileFormat != change.DisplayFileFormat &&
        entries.P_DeleteFileFormat != nullptr)
        entries.P_DeleteFileFormat(change.KeptFileFormat);
    change.KeptFileFormat = nullptr;
    if (change.KeptImage != nullptr && entries.P_DeleteImage != nullptr)
        entries.P_DeleteImage(change.KeptImage);
    change.KeptImage = nullptr;
}

} // namespace

bool TFORM_MAIN::UseBitmapWindow(int32_t series, int32_t image)
{
    const DataChange* change = Store() != nullptr && Store()->IsImageLoaded(series, image)
                                   ? Store()->HasDataChange(series, image)
                                   : nullptr;
    if (change == nullptr)
        return true;
    // A lookup-table window is rendered only right after it was chosen.
    return !change->ColorImage && !(IsLookupTableWindow(change->CurrentVoiLut) && !change->WindowSelected);
}

void TFORM_MAIN::ApplyWindowToImage(int32_t series, int32_t image, const DraggedWindow* dragged)
{
    if (Context.Imaging == nullptr || Store() == nullptr || !Store()->IsImageLoaded(series, image))
        return;
    DataChange* change = Store()->HasDataChange(series, image);
    if (change == nullptr)
        return;
    const TImagingEntries& entries = *Context.Imaging;

    const bool useBitmap = UseBitmapWindow(series, image);
    bool rendered = false;
    change->WindowSelected = false;
    int32_t frame = change->FrameCount > 1 ? change->CurrentFrame.load() : 0;
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    BITMAPHANDLE* bitmap = Store()->GetLeadBitmap(series, image, frame);
    tagCtrl* ctrl = Store()->GetControlStruct(series, image);
    tagCW* cw = Store()->GetCWStruct(series, image);
    tagFrameDataEx* frameData = Store()->GetFrameData(series, image, frame);
    if (bitmap == nullptr || ctrl == nullptr || cw == nullptr || frameData == nullptr)
        return;
    // A window drag's repaint renders its target with the window the drag
    // handed over: the window record and the typed window "Manuell", when
    // that is the entry in use, take it (a lookup-table entry keeps its own).
    if (dragged != nullptr && dragged->Targets(series, image)) {
        cw->Centre = dragged->Centre;
        cw->Width = dragged->Width;
        if (VoiLutParam* entry = change->CurrentVoiLut;
            entry != nullptr && entry->Kind == VOI_KIND_WINDOW && std::strcmp(entry->Name, "Manuell") == 0) {
            entry->Centre = dragged->Centre;
            entry->Width = dragged->Width;
        }
    }
    L_SetPaintContrast(bitmap, 0);
    L_SetPaintIntensity(bitmap, 0);
    ctrl->Frame = frame;
    HGLOBAL hdo = nullptr;

    try {
        if (useBitmap) {
            // After the first windowing drag in this window, a single-frame
            // image keeps its parsed file and decoded frame between re-renders.
            const bool keep = change->FrameCount == 1 && WindowDragSeries != -1 && WindowDragImage != 0;
            if (!keep && change->FrameCount == 1)
                releaseKeptObjects(*change, entries);
            DcmFileFormat* keptFile = keep ? change->KeptFileFormat : nullptr;
            ZvDecodedImage* keptImage = keep ? change->KeptImage : nullptr;
            hdo = Store()->GetHDO(series, image);
            int16_t status = -1;
            if (entries.P_GenerateLeadBitmap != nullptr)
                status = entries.P_GenerateLeadBitmap(hdo, bitmap, ctrl, cw, frameData, change->CurrentVoiLut, "",
                                                      &change->StateText, &change->StateTextMore,
                                                      &change->DisplayFileFormat, &keptFile, &keptImage, keep, keep,
                                                      nullptr);
            frameData->FrameWindowChanged = false;
            if (change->FrameCount == 1) {
                change->KeptFileFormat = keptFile;
                change->KeptImage = keptImage;
            }
            // A failed re-render leaves the bitmap as it was, already
            // inverted and turned: it must not get those steps again.
            rendered = status >= 0;
            if (!rendered)
                QV_LOG(QV_LOG_WARN, "ApplyWindowToImage (serie: " << series << ", image: " << image << ", frame: "
                                                                  << frame << ") not rendered: " << change->StateText);
        } else {
            if (const VoiLutParam* voi = change->CurrentVoiLut; voi != nullptr && voi->Centre != 0 && voi->Width != 0) {
                cw->Centre = voi->Centre;
                cw->Width = voi->Width;
            }
            L_SetPaintContrast(bitmap, NegatedSaturating(TruncateToInt(std::round(cw->Width))));
            L_SetPaintIntensity(bitmap, NegatedSaturating(TruncateToInt(std::round(cw->Centre))));
            frameData->FrameWindowChanged = false;
        }

        if (rendered) {
            if (change->Inverted)
                L_InvertBitmap(bitmap);
            const SerieBilder* record = Store()->HasSerieBilder(series);
            if (record != nullptr && record->ShowOverlayPlanes)
                ::AddOverlayData(entries, Context.OverlayBurnIn, hdo, bitmap, false);
            ::ApplyStoredOrientation(*Store(), series, image, frame);
        }
    } catch (...) {
        // The paint goes on with the bitmap as it is.
    }
    change->WindowChanged = false;
}
