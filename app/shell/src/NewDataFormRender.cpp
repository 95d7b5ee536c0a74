// The controller form's image-rendering operations: each one hands the form's
// entry points, hooks and tables to the rendering folder's work.

#include "TNEWDATAFORM.h"

#include "FrameEdgeEnhancement.h"
#include "OverlayPlaneBurnIn.h"
#include "PatSliceOrient.h"
#include "StoredOrientationImages.h"
#include "TextOverlay.h"
#include "ValueTextParsers.h"
#include "WindowValues.h"

// Parses value texts and carries out the image operations of rendering: window values,
// orientation, edge enhancement and overlays. The parsers use no form state, while the image
// operations work on the store, named by series and image number. Where a form member or hook has
// to take part, it is passed down as a callback, so the rendering code does not need to know the
// form.
TQVString TNEWDATAFORM::CommaToDot(const TQVString& text)
{
    return ::CommaToDot(text);
}

void TNEWDATAFORM::ParseThreeDecimals(const TQVString& text, float& a, float& b, float& c)
{
    ::ParseThreeDecimals(text, a, b, c);
}

void TNEWDATAFORM::ParseSixDecimals(const TQVString& text, float& x1, float& x2, float& x3, float& x4, float& x5,
                                    float& x6)
{
    ::ParseSixDecimals(text, x1, x2, x3, x4, x5, x6);
}

void TNEWDATAFORM::ParseTwoDecimalsAbs(const TQVString& text, float& a, float& b)
{
    ::ParseTwoDecimalsAbs(text, a, b);
}

void TNEWDATAFORM::SplitAtBrokenBar(const TQVString& text, TQVString& before, TQVString& after)
{
    ::SplitAtBrokenBar(text, before, after);
}

bool TNEWDATAFORM::IsDifferentSlicePlane(int32_t series1, int32_t image1, int32_t series2, int32_t image2)
{
    // Without a store there is nothing to compare, and the planes count as the same.
    if (Context.Store == nullptr)
        return false;
    return ::IsDifferentSlicePlane(*Context.Store, series1, image1, series2, image2, [this](const float (&cosines)[6]) {
        // The hook, when set, replaces the orientation lookup for both images of the comparison.
        // The array reference keeps the count of six cosines in the type.
        return GetPatSliceOrientCall ? GetPatSliceOrientCall(cosines) : ::GetPatSliceOrient(cosines);
    });
}

void TNEWDATAFORM::SetImageWindowValues(int32_t series, int32_t image, double width, double centre)
{
    if (Context.Store != nullptr)
        ::SetImageWindowValues(*Context.Store, series, image, width, centre);
}

bool TNEWDATAFORM::UsesWindowLevel(int32_t series, int32_t image)
{
    // With no store the answer is true, unlike the other yes-or-no questions here, which then
    // answer false.
    return Context.Store == nullptr || ::UsesWindowLevel(*Context.Store, series, image);
}

bool TNEWDATAFORM::IsAsymPixelSpacing(int32_t series, int32_t image)
{
    return Context.Store != nullptr && ::IsAsymPixelSpacing(*Context.Store, series, image);
}

void TNEWDATAFORM::ApplyStoredOrientation(int32_t series, int32_t image, int32_t frame)
{
    if (Context.Store != nullptr)
        ::ApplyStoredOrientation(*Context.Store, series, image, frame);
}

bool TNEWDATAFORM::IsQuarterTurned(int32_t series, int32_t image)
{
    return Context.Store != nullptr && ::IsQuarterTurned(*Context.Store, series, image);
}

void TNEWDATAFORM::ApplySeriesChangesToImage(int32_t series, int32_t image)
{
    if (Context.Store == nullptr)
        return;
    ::ApplySeriesChangesToImage(*Context.Store, series, image,
                                [this](int32_t replaySeries, int32_t replayImage) {
                                    // The replay goes back through the form's own member, with
                                    // keepSize set to true.
                                    ApplyStoredTransforms(replaySeries, replayImage, true);
                                });
}

bool TNEWDATAFORM::AddOverlayData(HGLOBAL hdo, BITMAPHANDLE* bitmap, bool testOnly)
{
    // The two hooks are gathered afresh on each call, so a hook that is changed later takes effect
    // at the next one. With testOnly the caller asks for the answer alone.
    return ::AddOverlayData(ImagingEntries, OverlayBurnInCalls{ShiftKeyDownCall, OverlayMarkColourCall}, hdo, bitmap,
                            testOnly);
}

std::vector<uint8_t> TNEWDATAFORM::ExtractEmbeddedOverlay(HGLOBAL hdo)
{
    return ::ExtractEmbeddedOverlay(ImagingEntries, hdo);
}

void TNEWDATAFORM::ApplyEdgeEnhancement(int32_t series, int32_t image, int32_t frame, bool reapplyWindow)
{
    // Does nothing without a store, because the store is passed on by reference.
    if (Context.Store != nullptr)
        ::ApplyEdgeEnhancement(*Context.Store, ImagingEntries, series, image, frame, reapplyWindow);
}

void TNEWDATAFORM::AddOverlayInfoToStruct(int32_t series, int32_t image, bool print)
{
    // OverlayLayouts makes an empty table if none has been read yet, so the reference is valid
    // even before ReadOverlayLayouts. The callbacks hold this form, and the whole struct lives
    // only for the call below.
    const TextOverlaySources sources{OverlayLayouts(), ImagingEntries,
                                     [this](TItemData* item) { return IsMammoItem(item); },
                                     [this](const TQVString& text) { return FormatDicomDate(text); }};
    ComposeTextOverlay(Context.Store, sources, series, image, print);
}

void TNEWDATAFORM::PatchPatientInformationFromDB(int32_t series, int32_t image, bool print)
{
    // Dates go through the same FormatDicomDate as in AddOverlayInfoToStruct, so patched values
    // look like the ones they replace. The store is handed over as a pointer, without a null check
    // here.
    PatchOverlayPatientValues(
        Context.Store, [this](const TQVString& text) { return FormatDicomDate(text); }, series, image, print);
}
