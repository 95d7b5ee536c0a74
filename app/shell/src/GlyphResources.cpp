#include "GlyphResources.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace {

QImage Decode(const unsigned char* data, size_t size)
{
    QImage picture;
    if (!picture.loadFromData(data, static_cast<int>(size), "PNG"))
        return QImage();
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The pictures of one table decoded so far, by their place in the table: the
// pictures never change, so each is decoded once per process, ahead by a
// worker or where it is first asked for, and shared (a caller that changes
// its copy detaches it).
class DecodedPictures
{
public:
    struct Stream
    {
        const unsigned char* data;
        size_t size;
    };

    explicit DecodedPictures(std::vector<Stream> streams)
        : m_streams(std::move(streams)), m_pictures(m_streams.size()), m_ready(m_streams.size(), 0)
    {
    }

    // The decoded picture of the table entry, decoding it here when nobody
    // has yet.
    QImage Get(size_t index)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            if (m_ready[index])
                return m_pictures[index];
        }
        return Keep(index, Decode(m_streams[index].data, m_streams[index].size));
    }

    // Begins decoding every picture on a worker thread, once.
    void DecodeAhead()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_worker.joinable())
            return;
        // Without a thread every picture is decoded where it is asked for.
        try {
            m_worker = std::jthread([this](const std::stop_token& stop) {
                for (size_t i = 0; i < m_streams.size() && !stop.stop_requested(); ++i) {
                    {
                        const std::lock_guard<std::mutex> held(m_lock);
                        if (m_ready[i])
                            continue;
                    }
                    Keep(i, Decode(m_streams[i].data, m_streams[i].size));
                }
            });
        } catch (const std::system_error&) {
        }
    }

private:
    // Keeps the picture unless another decode kept the same one first, and
    // returns the kept one.
    QImage Keep(size_t index, QImage picture)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_ready[index]) {
            m_pictures[index] = std::move(picture);
            m_ready[index] = true;
        }
        return m_pictures[index];
    }

    const std::vector<Stream> m_streams;
    std::mutex m_lock;
    std::vector<QImage> m_pictures;
    std::vector<char> m_ready;
    // Last: at the end of the process the worker is stopped after its
    // current picture and joined before the pictures go.
    std::jthread m_worker;
};

// The PNG streams of a generated table.
template <typename Entry>
std::vector<DecodedPictures::Stream> StreamsOf(const Entry* table, size_t count)
{
    std::vector<DecodedPictures::Stream> streams;
    for (size_t i = 0; i < count; ++i)
        streams.push_back({table[i].data, table[i].size});
    return streams;
}

DecodedPictures& Glyphs()
{
    static DecodedPictures glyphs(StreamsOf(GlyphResourceTable, GlyphResourceCount));
    return glyphs;
}

DecodedPictures& NamedPictures()
{
    static DecodedPictures named(StreamsOf(NamedPictureTable, NamedPictureCount));
    return named;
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
    return Glyphs().Get(static_cast<size_t>(found - begin));
}

void DecodeBitmapResourcesAhead()
{
    Glyphs().DecodeAhead();
    NamedPictures().DecodeAhead();
}

QImage LoadNamedPicture(const char* name)
{
    if (name == nullptr)
        return QImage();
    for (size_t i = 0; i < NamedPictureCount; ++i) {
        if (std::strcmp(NamedPictureTable[i].name, name) == 0)
            return NamedPictures().Get(i);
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
