#pragma once
// The thumbnails of the served series: a BMP of the series' first image whose
// longest side is 128 pixels, made when it is first asked for.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zaz {

// The BMP of the first frame of a DICOM image file; empty (with `problem`
// set) when DCMTK cannot render it.
std::string RenderThumbnail(const std::filesystem::path& file, std::string& problem);

// The series number of a thumbnail name below the thumbnail folder
// (".zaz_thumbs\12.bmp" or ".zaz_thumbs/12.bmp"); nullopt for any other name.
std::optional<int64_t> ThumbnailSeries(const std::string& name);

class ZazThumbnailCache
{
public:
    // The made BMP of a series, or nullopt when it is not made yet.
    std::optional<std::string> find(int64_t series) const;
    void store(int64_t series, std::string bytes);

private:
    mutable std::mutex m_lock;
    std::map<int64_t, std::string> m_thumbnails;
};

} // namespace zaz
