// The viewer windows' calls into the series loader, each only while the
// loader still exists.

#include "ViewerImageLoading.h"

#include "SeriesLoader.h"

#include <utility>

namespace {

// Passes a viewer window's calls on to the series loader, arguments unchanged. Each call first
// turns the weak pointer into an owning one, which keeps the loader alive until that call returns.
// Calls with a result go through with(), which also supplies the answer for a loader that is gone;
// the void calls take the lock themselves. The weak pointer is the only state, so no order of
// calls is needed here.
class LoaderForViewers final : public IViewerImageLoading
{
public:
    explicit LoaderForViewers(std::weak_ptr<SeriesLoader> loader) : m_loader(std::move(loader)) {}

    bool ReuseIdenticalImages() override
    {
        return with(false, [](SeriesLoader& loader) { return loader.ReuseIdenticalImages(); });
    }
    bool StartMakeOfflineTimer(int32_t series) override
    {
        // The callback may be unset, so it is tested before it is called; the answer is then
        // false, the same as for a loader that is gone.
        return with(false, [&](SeriesLoader& loader) {
            return loader.Calls.StartMakeOfflineTimer && loader.Calls.StartMakeOfflineTimer(series);
        });
    }
    int32_t BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                           bool restoreWindow) override
    {
        return with(0, [&](SeriesLoader& loader) {
            return loader.BildInSpeicher(fileName, fromArchive, series, image, restoreWindow);
        });
    }
    HGLOBAL getFrameDO(int32_t series, int32_t image, int32_t frame, bool fromArchive) override
    {
        return with(HGLOBAL{},
                    [&](SeriesLoader& loader) { return loader.getFrameDO(series, image, frame, fromArchive); });
    }
    HGLOBAL FindDecodedObject(const TQVString& fileName, bool share) override
    {
        return with(HGLOBAL{}, [&](SeriesLoader& loader) { return loader.FindDecodedObject(fileName, share); });
    }
    bool CopyIdenticalDecodedImage(const TQVString& fileName, int32_t& series, int32_t& image, int32_t frame,
                                   BITMAPHANDLE* destination) override
    {
        // Captured by reference, so what the loader writes to series and image reaches the caller.
        // Without a loader both keep their values and destination is not touched.
        return with(false, [&](SeriesLoader& loader) {
            return loader.CopyIdenticalDecodedImage(fileName, series, image, frame, destination);
        });
    }
    void FreeCachedDicomObjects() override
    {
        if (const auto loader = m_loader.lock())
            loader->FreeCachedDicomObjects();
    }
    void AppendFrameRange(int32_t series, int32_t image, int32_t frame, const TQVString& fileName,
                          TQVString& text) override
    {
        // Without a loader the text stays as the caller passed it, and nothing tells the caller
        // so.
        if (const auto loader = m_loader.lock())
            loader->AppendFrameRange(series, image, frame, fileName, text);
    }
    void AppendExpectedSize(int32_t series, int32_t image, const TQVString& fileName, TQVString& text) override
    {
        if (const auto loader = m_loader.lock())
            loader->AppendExpectedSize(series, image, fileName, text);
    }
    void PrefetchAround(int32_t series, int32_t image) override
    {
        if (const auto loader = m_loader.lock())
            loader->PrefetchAround(series, image);
    }
    void AddScanlineInfoToStruct(int32_t series, int32_t image) override
    {
        if (const auto loader = m_loader.lock())
            loader->AddScanlineInfoToStruct(series, image);
    }
    void MarkTwoToneImage(int32_t series, int32_t image) override
    {
        if (const auto loader = m_loader.lock())
            loader->MarkTwoToneImage(series, image);
    }
    bool IsMRCTorPT(int32_t series, int32_t image) override
    {
        return with(false, [&](SeriesLoader& loader) { return loader.IsMRCTorPT(series, image); });
    }

private:
    // Result is deduced from none, so none must have the method's own return type: HGLOBAL{} gives
    // a null handle. A void call has no such value and cannot use this.
    template <typename Result, typename Call>
    Result with(Result none, const Call& call) const
    {
        const auto loader = m_loader.lock();
        return loader ? call(*loader) : none;
    }

    // An owning pointer here would keep the loader alive as long as a window holds this object.
    std::weak_ptr<SeriesLoader> m_loader;
};

} // namespace

std::shared_ptr<IViewerImageLoading> ViewerImageLoading(const std::shared_ptr<SeriesLoader>& loader)
{
    // A null loader still yields an object, one whose lock always fails.
    return std::make_shared<LoaderForViewers>(loader);
}
