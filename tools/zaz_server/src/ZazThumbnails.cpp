/*
 * Turns a DICOM image into a small 24-bit BMP held in memory, reads series numbers out of
 * thumbnail names and keeps finished BMPs by series number. The three parts do not call each
 * other: the caller parses the name, looks in the cache, and renders and stores on a miss. Only
 * the cache has shared state, guarded by its own mutex, so rendering never holds that lock.
 */
#include "ZazThumbnails.h"

#include "ZazIndex.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace zaz {

namespace {

constexpr unsigned long kThumbnailSide = 128;

} // namespace

std::string RenderThumbnail(const std::filesystem::path& file, std::string& problem)
{
    // Start frame 0 and count 1 restrict the work to the first frame, and partial access spares
    // loading all pixel data of a long multi-frame file.
    DicomImage image(file.c_str(), CIF_UsePartialAccessToPixelData, 0, 1);
    if (image.getStatus() != EIS_Normal) {
        problem = DicomImage::getString(image.getStatus());
        return {};
    }
    const unsigned long width = image.getWidth(), height = image.getHeight();
    if (width == 0 || height == 0) {
        problem = "image without pixels";
        return {};
    }
    const unsigned long longest = std::max(width, height);
    // Multiplying before dividing keeps the proportions in integer arithmetic: 512 x 256 becomes
    // 128 x 64. A 2000 x 10 image would get height 0, hence the minimum of 1. Smaller images are
    // scaled up to 128.
    const unsigned long scaledWidth = std::max(1ul, width * kThumbnailSide / longest);
    const unsigned long scaledHeight = std::max(1ul, height * kThumbnailSide / longest);
    std::unique_ptr<DicomImage> scaled(image.createScaledImage(scaledWidth, scaledHeight, 1, 0));
    if (!scaled || scaled->getStatus() != EIS_Normal) {
        problem = "cannot scale the image";
        return {};
    }
    if (scaled->isMonochrome())
        scaled->setMinMaxWindow();
    // The BMP is written here: DCMTK's writeBMP frees its DIB with the wrong
    // form of delete (new[] against delete), which AddressSanitizer stops.
    const bool grey = scaled->isMonochrome();
    // The buffer belongs to the scaled image and must not be freed here; it stays valid while that
    // object lives. Grey output has one byte per pixel, colour output three interleaved ones.
    const auto* pixels = static_cast<const uint8_t*>(scaled->getOutputData(8, 0, 0));
    if (pixels == nullptr) {
        problem = "cannot render the image";
        return {};
    }
    // BMP rows are padded to a multiple of 4 bytes: 50 pixels take 150 bytes and are rounded up to
    // 152, while 128 pixels take exactly 384.
    const size_t rowBytes = (scaledWidth * 3 + 3) & ~size_t(3);
    const size_t imageBytes = rowBytes * scaledHeight;
    std::string bytes(54 + imageBytes, '\0');
    // Writes the low `count` bytes of the value, lowest first, whatever the host's byte order.
    // Header fields not written below stay zero from the string's initial fill.
    const auto put = [&bytes](size_t at, uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, uint32_t(bytes.size()), 4);
    // Pixels begin at 54, after a 14-byte file header and a 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(scaledWidth), 4);
    put(22, uint32_t(scaledHeight), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, uint32_t(imageBytes), 4);
    for (unsigned long y = 0; y < scaledHeight; ++y) {
        // Rows stand bottom-up, each pixel blue, green, red.
        char* row = bytes.data() + 54 + (scaledHeight - 1 - y) * rowBytes;
        for (unsigned long x = 0; x < scaledWidth; ++x) {
            const size_t at = y * scaledWidth + x;
            const uint8_t r = grey ? pixels[at] : pixels[at * 3];
            const uint8_t g = grey ? pixels[at] : pixels[at * 3 + 1];
            const uint8_t b = grey ? pixels[at] : pixels[at * 3 + 2];
            row[x * 3] = char(b);
            row[x * 3 + 1] = char(g);
            row[x * 3 + 2] = char(r);
        }
    }
    return bytes;
}

std::optional<int64_t> ThumbnailSeries(const std::string& name)
{
    const std::string folder = kThumbnailFolder;
    // The 5 stands for the separator and ".bmp"; `<=` therefore demands at least one character
    // between them, and keeps the index and substr below within the name.
    if (name.size() <= folder.size() + 5 || name.compare(0, folder.size(), folder) != 0 ||
        (name[folder.size()] != '\\' && name[folder.size()] != '/') || name.compare(name.size() - 4, 4, ".bmp") != 0)
        return std::nullopt;
    const std::string digits = name.substr(folder.size() + 1, name.size() - folder.size() - 5);
    // Eighteen digits always fit an int64_t, so stoll cannot overflow. Signs and blanks are
    // refused here, though stoll would take them.
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    return std::stoll(digits);
}

std::optional<std::string> ZazThumbnailCache::find(int64_t series) const
{
    // The hit is returned as a copy, so the caller can go on using it after the lock is released,
    // even if store replaces the entry.
    std::lock_guard<std::mutex> lock(m_lock);
    if (auto it = m_thumbnails.find(series); it != m_thumbnails.end())
        return it->second;
    return std::nullopt;
}

void ZazThumbnailCache::store(int64_t series, std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_thumbnails[series] = std::move(bytes);
}

} // namespace zaz
