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

// The pictures of one table decoded ahead by a worker, each handed whole to
// the first caller that asks for it (a picture of its own, as a decode in
// place gives); a picture asked for again, or before the worker has got to
// it, is decoded where it is asked for.
class DecodedPictures
{
public:
    struct Stream
    {
        const unsigned char* data;
        size_t size;
    };

    explicit DecodedPictures(std::vector<Stream> streams)
        : m_streams(std::move(streams)), m_pictures(m_streams.size()), m_state(m_streams.size(), State::Waiting)
    {
    }

    // The decoded picture of the table entry.
    QImage Get(size_t index)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            const State was = m_state[index];
            m_state[index] = State::Taken;
            if (was == State::Decoded)
                return std::move(m_pictures[index]);
        }
        return Decode(m_streams[index].data, m_streams[index].size);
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
                        if (m_state[i] != State::Waiting)
                            continue;
                    }
                    QImage picture = Decode(m_streams[i].data, m_streams[i].size);
                    const std::lock_guard<std::mutex> held(m_lock);
                    if (m_state[i] == State::Waiting) {
                        m_pictures[i] = std::move(picture);
                        m_state[i] = State::Decoded;
                    }
                }
            });
        } catch (const std::system_error&) {
        }
    }

private:
    enum class State { Waiting, Decoded, Taken };

    const std::vector<Stream> m_streams;
    std::mutex m_lock;
    std::vector<QImage> m_pictures;
    std::vector<State> m_state;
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
