#pragma once
// The loading of images into the store and the records made on loading, as
// a viewer window asks for them: the series loader's own calls, reached from
// the window without a detour through the controller form.

#include "GlobalMemory.h"
#include "LeadBitmap.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>

class SeriesLoader;

class IViewerImageLoading
{
public:
    virtual ~IViewerImageLoading() = default;

    // Whether an image already decoded from the same file may be copied.
    virtual bool ReuseIdenticalImages() = 0;
    // Starts the timer that takes an offline series' images off the server
    // (false when there is none).
    virtual bool StartMakeOfflineTimer(int32_t series) = 0;

    virtual int32_t BildInSpeicher(const TQVString& fileName, bool fromArchive, int32_t series, int32_t image,
                                   bool restoreWindow) = 0;
    virtual HGLOBAL getFrameDO(int32_t series, int32_t image, int32_t frame, bool fromArchive) = 0;
    virtual HGLOBAL FindDecodedObject(const TQVString& fileName, bool share) = 0;
    virtual bool CopyIdenticalDecodedImage(const TQVString& fileName, int32_t& series, int32_t& image,
                                           int32_t frame, BITMAPHANDLE* destination) = 0;
    virtual void FreeCachedDicomObjects() = 0;
    virtual void AppendFrameRange(int32_t series, int32_t image, int32_t frame, const TQVString& fileName,
                                  TQVString& text) = 0;
    virtual void AppendExpectedSize(int32_t series, int32_t image, const TQVString& fileName,
                                    TQVString& text) = 0;
    virtual void PrefetchAround(int32_t series, int32_t image) = 0;

    virtual void AddScanlineInfoToStruct(int32_t series, int32_t image) = 0;
    virtual void MarkTwoToneImage(int32_t series, int32_t image) = 0;
    virtual bool IsMRCTorPT(int32_t series, int32_t image) = 0;
};

// A window's way to the loader. A window may outlive the loader (the
// controller form that owns it closes first): its calls then do nothing and
// answer false, 0 or null.
std::shared_ptr<IViewerImageLoading> ViewerImageLoading(const std::shared_ptr<SeriesLoader>& loader);
