// The display bitmaps the store keeps built between paints: the latest
// painted within a budget; older ones give their pixels back and are built
// again when they are painted again.

#include "TDataMan.h"

#include "LeadBitmap.h"

bool TDataMan::keepsBuilt(int32_t series, int32_t image, const BITMAPHANDLE& bitmap) const
{
    if (image == 1 || bitmap.DrawingContext != nullptr)
        return true;
    const DataChange* change = HasDataChange(series, image);
    return change == nullptr || change->FrameCount > 1;
}

void TDataMan::KeepPaintedBitmap(int32_t series, int32_t image, int32_t frame)
{
    const int64_t key = FrameKey(series, image, frame);
    if (const auto at = m_paintedAt.find(key); at != m_paintedAt.end())
        m_painted.erase(at->second);
    m_painted.push_front(PaintedFrame{series, image, frame});
    m_paintedAt[key] = m_painted.begin();

    size_t count = 0;
    size_t bytes = 0;
    for (auto it = m_painted.begin(); it != m_painted.end();) {
        const int64_t itsKey = FrameKey(it->Series, it->Image, it->Frame);
        const auto found = m_bitmaps.find(itsKey);
        BITMAPHANDLE* bitmap = found != m_bitmaps.end() ? found->second.get() : nullptr;
        // A frame unloaded or built anew since is forgotten.
        if (bitmap == nullptr || !bitmap->IsAllocated()) {
            m_paintedAt.erase(itsKey);
            it = m_painted.erase(it);
            continue;
        }
        ++count;
        bytes += bitmap->Data.size();
        if (count <= MinKeptDisplayBitmaps || bytes <= PaintedBitmapBytes ||
            keepsBuilt(it->Series, it->Image, *bitmap)) {
            ++it;
            continue;
        }
        bytes -= bitmap->Data.size();
        --count;
        L_FreeBitmap(bitmap);
        // Unbuilt as a frame never painted: a described size without pixels
        // would mark a frame that failed to render.
        *bitmap = BITMAPHANDLE{};
        // What the paint applied to the pixels it applies again.
        if (DataChange* change = HasDataChange(it->Series, it->Image))
            change->EdgeApplied = false;
        m_paintedAt.erase(itsKey);
        it = m_painted.erase(it);
    }
}
