#include "GlyphResources.h"

#include <algorithm>
#include <cstring>

namespace {

QImage Decode(const unsigned char* data, size_t size)
{
    QImage picture;
    if (!picture.loadFromData(data, static_cast<int>(size), "PNG"))
        return QImage();
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage LoadBitmapResource(int32_t resourceId)
{
    const GlyphResource* begin = GlyphResourceTable;
    const GlyphResource* end = GlyphResourceTable + GlyphResourceCount;
    const GlyphResource* found = std::lower_bound(
        begin, end, resourceId, [](const GlyphResource& entry, int32_t id) { return entry.id < id; });
    if (found == end || found->id != resourceId)
        return QImage();
    return Decode(found->data, found->size);
}

QImage LoadNamedPicture(const char* name)
{
    if (name == nullptr)
        return QImage();
    for (size_t i = 0; i < NamedPictureCount; ++i) {
        if (std::strcmp(NamedPictureTable[i].name, name) == 0)
            return Decode(NamedPictureTable[i].data, NamedPictureTable[i].size);
    }
    return QImage();
}

QImage LoadCursorPicture(int32_t number, int32_t& hotX, int32_t& hotY)
{
    for (size_t i = 0; i < CursorResourceCount; ++i) {
        const CursorResource& entry = CursorResourceTable[i];
        if (entry.number != number)
            continue;
        QImage picture;
        if (!picture.loadFromData(entry.data, static_cast<int>(entry.size), "PNG"))
            return QImage();
        hotX = entry.hotX;
        hotY = entry.hotY;
        return picture.convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}
