/*
 * Forwards each request of the reconstructions to the image store, the series loader or a free
 * function, using the collaborators held in one context. The object keeps its own copy of that
 * context: the loader is shared and stays alive with it, while the store and the viewer table are
 * plain pointers that must outlive it. Loader calls are guarded here, but several store calls pass
 * a null store on to the function they call.
 */
#include "MprLoading.h"

#include "DicomDisplayFormats.h"
#include "GuardedCall.h"
#include "IMprController.h"
#include "ImageCentre.h"
#include "SeriesLoader.h"
#include "StoredOrientationImages.h"
#include "StoredTransforms.h"
#include "TDataMan.h"
#include "TextOverlay.h"
#include "ViewerStoreAccess.h"
#include "WindowValues.h"

#include <utility>

MprLoading::MprLoading(MprContext context) : m_context(std::move(context)) {}

TDataMan* MprLoading::store() const
{
    return m_context.Viewer.Store;
}

bool MprLoading::IsSeriesLoaded(int32_t series) const
{
    return SeriesInStore(store(), series);
}

bool MprLoading::IsImageLoaded(int32_t series, int32_t image) const
{
    return ImageInStore(store(), series, image);
}

bool MprLoading::GetStructMem(int32_t series, int32_t count)
{
    // False stands for a missing loader as well as for the loader's own refusal, so a caller can't
    // tell the two apart.
    return m_context.Loader != nullptr && m_context.Loader->GetStructMem(series, count);
}

int32_t MprLoading::BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                                   bool restoreWindow)
{
    if (m_context.Loader == nullptr)
        return 0;
    return m_context.Loader->BildInSpeicher(fileName, fromArchive, series, image, restoreWindow);
}

void MprLoading::AddImageTexts(int32_t series, int32_t image)
{
    // Each of the three steps has its own guard, so a failure in one still lets the later ones
    // run.
    if (m_context.Loader != nullptr)
        GuardedCall("AddScanlineInfoToStruct",
                    [&] { m_context.Loader->AddScanlineInfoToStruct(series, image); });
    const ViewerContext& viewer = m_context.Viewer;
    // Both pointers are dereferenced just below; returning here gives up only the overlay texts,
    // as the scan-line step has already run.
    if (viewer.OverlayLayouts == nullptr || viewer.Imaging == nullptr)
        return;
    const TextOverlaySources sources{*viewer.OverlayLayouts, *viewer.Imaging, viewer.IsMammography,
                                     [](const TQVString& text) { return FormatDicomDate(text); }};
    // The print copy too: a page or paper shows that one, and without it a
    // printed reconstruction would carry no patient texts.
    GuardedCall("AddOverlayInfoToStruct",
                [&] { ComposeTextOverlay(store(), sources, series, image, false); });
    GuardedCall("AddOverlayInfoToStruct", [&] { ComposeTextOverlay(store(), sources, series, image, true); });
}

void MprLoading::ApplyStoredTransforms(int32_t series, int32_t image, bool keepSize)
{
    ::ApplyStoredTransforms(store(), series, image, keepSize);
}

void MprLoading::ApplySeriesChangesToImage(int32_t series, int32_t image)
{
    // The free function takes the store by reference, so null must stop here. Its callback replays
    // the stored transforms with keepSize set to true, for whichever series and image it is
    // handed.
    if (store() == nullptr)
        return;
    ::ApplySeriesChangesToImage(*store(), series, image, [this](int32_t replaySeries, int32_t replayImage) {
        ::ApplyStoredTransforms(store(), replaySeries, replayImage, true);
    });
}

void MprLoading::ReadGeometryTags(IQVDataset* dataset, int32_t series, int32_t image)
{
    if (m_context.Loader != nullptr)
        m_context.Loader->ReadGeometryTags(dataset, series, image);
}

void MprLoading::SetImageWindowValues(int32_t series, int32_t image, double width, double centre)
{
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function.
    if (store() != nullptr)
        ::SetImageWindowValues(*store(), series, image, width, centre);
}

int32_t MprLoading::GetImagePlaneKey(int32_t series, int32_t image)
{
    return m_context.Loader != nullptr ? m_context.Loader->GetImagePlaneKey(series, image) : 63;
}

void MprLoading::GetImageCentre(int32_t series, int32_t image, float& x, float& y, float& z) const
{
    ::GetImageCentre(store(), series, image, x, y, z);
}

MprLoading ProgramMprLoading()
{
    // The context is asked for anew on every call, so an object made earlier keeps the
    // collaborators it was given.
    return MprLoading(MprCalls.Context ? MprCalls.Context() : MprContext{});
}
