#include "ZazThumbnails.h"

#include "ZazIndex.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zaz {

namespace {

constexpr unsigned long kThumbnailSide = 128;

struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};

} // namespace

std::string RenderThumbnail(const std::filesystem::path& file, std::string& problem)
{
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
    const unsigned long scaledWidth = std::max(1ul, width * kThumbnailSide / longest);
    const unsigned long scaledHeight = std::max(1ul, height * kThumbnailSide / longest);
    std::unique_ptr<DicomImage> scaled(image.createScaledImage(scaledWidth, scaledHeight, 1, 0));
    if (!scaled || scaled->getStatus() != EIS_Normal) {
        problem = "cannot scale the image";
        return {};
    }
    if (scaled->isMonochrome())
        scaled->setMinMaxWindow();
    char* buffer = nullptr;
    size_t size = 0;
    {
        std::unique_ptr<FILE, StreamCloser> stream(open_memstream(&buffer, &size));
        if (!stream) {
            problem = "no memory stream";
            return {};
        }
        if (!scaled->writeBMP(stream.get(), 24)) {
            stream.reset();
            std::free(buffer);
            problem = "cannot write the BMP";
            return {};
        }
    }
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

std::optional<int64_t> ThumbnailSeries(const std::string& name)
{
    const std::string folder = kThumbnailFolder;
    if (name.size() <= folder.size() + 5 || name.compare(0, folder.size(), folder) != 0 ||
        (name[folder.size()] != '\\' && name[folder.size()] != '/') || name.compare(name.size() - 4, 4, ".bmp") != 0)
        return std::nullopt;
    const std::string digits = name.substr(folder.size() + 1, name.size() - folder.size() - 5);
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    return std::stoll(digits);
}

std::optional<std::string> ZazThumbnailCache::find(int64_t series) const
{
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
