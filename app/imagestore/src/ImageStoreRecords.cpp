#include "ImageStoreRecords.h"

#include <QImage>

#include <cstring>

SerieBilder::SerieBilder() = default;

SerieBilder::~SerieBilder() = default;

DataChange::DataChange()
    : ScreenOverlay(std::make_unique<OverlayLayout>()), PrintOverlay(std::make_unique<OverlayLayout>())
{
}

DataChange::~DataChange() = default;

std::string_view tagDATA::Name() const
{
    return std::string_view(FileName, ::strnlen(FileName, SIZE));
}

bool tagDATA::SetName(std::string_view name)
{
    size_t length = name.size();
    const bool fits = length < SIZE;
    if (!fits) {
        length = SIZE - 1;
        // Never end inside a UTF-8 sequence: drop continuation bytes and the
        // lead byte they belong to.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u)
            --length;
    }
    std::memcpy(FileName, name.data(), length);
    std::memset(FileName + length, 0, SIZE - length);
    return fits;
}
