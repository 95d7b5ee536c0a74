// Getting an image's bytes, whole or one frame at a time, into movable
// blocks, whether the image sits in the archive (asked for over the data
// connection) or on disc; plus the archive's request texts and a frame's
// byte range.

#include "OpenRegularFile.h"
#include "SeriesLoader.h"

#include "FileReadAhead.h"
#include "ImageReadingSupport.h"
#include "QVIODResultData.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "TDataMan.h"
#include "TItemData.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

using imagereading::DatasetInt;
using imagereading::WaitEnd;

namespace {

// Private elements of an image row of the archive's image query.
constexpr uint16_t PrivateGroup = 0x9911;
constexpr uint16_t ServerColumns = 0x10AE;
constexpr uint16_t ServerRows = 0x10AF;
constexpr uint16_t ServerFrames = 0x10B8;
constexpr uint16_t ServerBits = 0x10BA;

// The bits of a server row: 8 stands for a colour image of 3 x 8 bits.
int32_t serverBits(IQVDataset* row, int32_t absent)
{
    const int32_t bits = DatasetInt(row, PrivateGroup, ServerBits, absent);
    return bits == 8 ? 24 : bits;
}

// The largest bits, rows or columns value a size is computed from (the
// 16-bit range of the elements); anything beyond is not an image size.
constexpr int64_t LargestSizeValue = 65535;

// ceil(bits / 8) x rows x columns; -1 when a value lies outside 0..65535,
// so that the product cannot overflow.
int64_t bytesFor(int64_t bits, int64_t rows, int64_t columns)
{
    for (const int64_t value : {bits, rows, columns})
        if (value < 0 || value > LargestSizeValue)
            return -1;
    return (bits + 7) / 8 * rows * columns;
}

DataChange* changeOf(TDataMan* store, int32_t series, int32_t image)
{
    return store != nullptr ? store->HasDataChange(series, image) : nullptr;
}

IQVDataset* serverRow(TDataMan* store, int32_t series, int32_t image)
{
    const DataChange* change = changeOf(store, series, image);
    return change != nullptr ? change->ServerDataset.get() : nullptr;
}

// The requested flag of the image (frame 0) or of the frame; null without records.
bool* requestedFlag(TDataMan* store, int32_t series, int32_t image, int32_t frame)
{
    DataChange* change = changeOf(store, series, image);
    if (change == nullptr)
        return nullptr;
    if (frame <= 0)
        return &change->Requested;
    tagFrameDataEx* frameData = store->GetFrameData(series, image, frame);
    return frameData != nullptr ? &frameData->FrameRequested : nullptr;
}

} // namespace

int32_t SeriesLoader::pixelDataOffsetOf(int32_t series, int32_t image) const
{
    if (m_store == nullptr || m_entries.P_GetDOOffsetEx == nullptr)
        return 0;
    HGLOBAL handle = imagereading::RealHandle(*m_store, series, image);
    return handle != nullptr ? std::max(0, m_entries.P_GetDOOffsetEx(handle, nullptr)) : 0;
}

// ----------------------------------------------------------------- requests

int64_t SeriesLoader::frameBitsOf(int32_t series, int32_t image) const
{
    DataChange* change = changeOf(m_store, series, image);
    if (change == nullptr)
        return 0;
    const tagData* header = m_store->GetDataStruct(series, image);
    int64_t samples = 0;
    int64_t bits = 0;
    int64_t rows = 0;
    int64_t columns = 0;
    if (IQVDataset* row = change->ServerDataset.get()) {
        samples = DatasetInt(row, 0x0028, 0x0002, 0);
        if (samples == 0)
            samples = header->SamplesPerPixel;
        bits = DatasetInt(row, PrivateGroup, ServerBits, 8);
        if (bits == 0)
            bits = header->BitsAllocated;
        rows = DatasetInt(row, PrivateGroup, ServerRows, 0);
        if (rows == 0)
            rows = change->Rows;
        columns = DatasetInt(row, PrivateGroup, ServerColumns, 0);
        if (columns == 0)
            columns = change->Columns;
    } else {
        bits = header->BitsAllocated;
        samples = header->SamplesPerPixel;
        rows = change->Rows;
        columns = change->Columns;
    }
    for (const int64_t value : {bits, rows, columns, samples})
        if (value < 0 || value > LargestSizeValue)
            return -1;
    // Samples of fewer than 8 bits (1-bit masks) are packed; others take
    // whole bytes each.
    if (samples > 0)
        bits *= samples;
    const int64_t sampleBits = bits > 0 && bits < 8 ? bits : (bits + 7) / 8 * 8;
    return sampleBits * rows * columns;
}

int32_t SeriesLoader::GetFrameByteSize(int32_t series, int32_t image)
{
    const int64_t frameBits = frameBitsOf(series, image);
    const int64_t size = frameBits < 0 ? -1 : (frameBits + 7) / 8;
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
        QV_LOG(QV_LOG_ERROR, "GetFrameByteSize: frame size out of range (serie:" << series << ", image: " << image
                                                                                 << ")");
        return 0;
    }
    return static_cast<int32_t>(size);
}

void SeriesLoader::GetFrameRange(int32_t series, int32_t image, int32_t frame, int32_t pixelDataOffset,
                                 int32_t& length, int32_t& offset)
{
    DataChange* change = changeOf(m_store, series, image);
    if (change == nullptr)
        return;
    bool encapsulated = false;
    if (frame > 0) {
        // The display step's file object tells the syntax; before it exists
        // the syntax image reading found.
        if (change->DisplayFileFormat != nullptr && change->DisplayFileFormat->getDataset() != nullptr)
            encapsulated = DcmXfer(change->DisplayFileFormat->getDataset()->getOriginalXfer()).isEncapsulated();
        else
            encapsulated = change->Encapsulated;
    }
    if (!encapsulated) {
        const int64_t size = GetFrameByteSize(series, image);
        const int64_t frameBits = frameBitsOf(series, image);
        if (frame > 0 && frameBits > 0 && frameBits % 8 != 0) {
            // Packed frames that do not start on a byte: the file up to the
            // end of its pixel data, from which the frame is taken.
            const int64_t end = int64_t{pixelDataOffset} + (frameBits * std::max(change->FrameCount, 1) + 7) / 8;
            if (end > std::numeric_limits<int32_t>::max()) {
                QV_LOG(QV_LOG_ERROR, "GetFrameRange: pixel data beyond 2 GiB (serie:" << series << ", image: "
                                                                                     << image << ")");
                return;
            }
            length = static_cast<int32_t>(end);
            offset = 0;
            return;
        }
        const int64_t start = int64_t{pixelDataOffset} + size * int64_t{std::max(frame, 0)};
        if (start > std::numeric_limits<int32_t>::max()) {
            QV_LOG(QV_LOG_ERROR, "GetFrameRange: frame " << frame << " lies beyond 2 GiB (serie:" << series
                                                         << ", image: " << image << ")");
            return;
        }
        length = static_cast<int32_t>(size);
        offset = static_cast<int32_t>(start);
        return;
    }

    if (change->FrameLengths.empty()) {
        const TQVString fileName(std::string(m_store->GetDATA(series, image)->Name()));
        SerieBilder* record = m_store->HasSerieBilder(series);
        TItemData* item = record != nullptr ? record->ItemData : nullptr;
        if (item != nullptr && item->IsNavigatorItem()) {
            QVIODServer* server = Calls.DataServer ? Calls.DataServer(item->GetServerName()) : nullptr;
            if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
                return;
            const TQVString request = fileName + "|OFFSETS";
            imagereading::WorkGuard<TQVString> guard(m_requestsBeingAwaited, request);
            if (!guard.taken())
                return;
            server->controlConnection->addFile(request);
            HGLOBAL answer = nullptr;
            const WaitEnd end = imagereading::AwaitArchiveAnswer(
                *server, request, ArchiveWaitLimitMs,
                [this] { processMessages(); },
                answer);
            if (end == WaitEnd::TimedOut)
                QV_LOG(QV_LOG_WARN, "GetFrameRange: no frame table for " << fileName << " within "
                                                                         << ArchiveWaitLimitMs << " ms");
            // Messages ran during the wait: the series may have been released
            // (or its slot loaded anew) and the record is then not ours.
            if (changeOf(m_store, series, image) != change) {
                if (end == WaitEnd::Answer && IsRealHdo(answer))
                    GlobalFree(answer);
                QV_LOG(QV_LOG_WARN, "GetFrameRange: image released while its frame table came (serie:"
                                        << series << ", image: " << image << ")");
                length = 0;
                return;
            }
            if (end == WaitEnd::Answer && IsRealHdo(answer)) {
                const size_t size = GlobalSize(answer);
                const auto* bytes = static_cast<const uint8_t*>(GlobalLock(answer));
                for (size_t at = 0; bytes != nullptr && at + 8 <= size; at += 8) {
                    int32_t pair[2];
                    std::memcpy(pair, bytes + at, 8);   // little-endian, as this machine
                    change->FrameLengths.push_back(pair[0]);
                    change->FrameOffsets.push_back(pair[1]);
                }
                GlobalUnlock(answer);
                GlobalFree(answer);
            }
        } else {
            const TP_GetFrameOffsets getFrameOffsets = LookupFrameOffsets(m_entries.ImagingModule);
            if (getFrameOffsets == nullptr)
                QV_LOG(QV_LOG_WARN, "GetFrameRange: the imaging library has no P_GetFrameOffsets");
            else
                getFrameOffsets(nullptr, fileName.c_str(), &change->FrameLengths, &change->FrameOffsets);
        }
        // One entry before the frames and one per frame; a table of another
        // length lists the items of fragments that could not be assigned to
        // frames, and its later entries are not the frames.
        const size_t entries = change->FrameLengths.size();
        if (entries > 0 && change->FrameCount > 0 && entries != size_t(change->FrameCount) + 1)
            QV_LOG(QV_LOG_WARN, "GetFrameRange: the frame table of " << fileName << " has " << entries
                                                                     << " entries for " << change->FrameCount
                                                                     << " frames");
    }
    const size_t entry = static_cast<size_t>(frame) + 1;
    if (change->FrameLengths.size() > entry)
        length = change->FrameLengths[entry];
    if (change->FrameOffsets.size() > entry)
        offset = change->FrameOffsets[entry];
}

void SeriesLoader::AppendFrameRange(int32_t series, int32_t image, int32_t frame, const TQVString& fileName,
                                    TQVString& text)
{
    int32_t length = 0;
    int32_t offset = 0;
    GetFrameRange(series, image, frame, pixelDataOffsetOf(series, image), length, offset);
    text = fileName + "|" + TQVString(length) + "|" + TQVString(offset);
}

void SeriesLoader::AppendExpectedSize(int32_t series, int32_t image, const TQVString& fileName, TQVString& text)
{
    IQVDataset* row = serverRow(m_store, series, image);
    if (row == nullptr) {
        text = fileName;
        return;
    }
    int64_t pixels = bytesFor(serverBits(row, 0), DatasetInt(row, PrivateGroup, ServerRows, 0),
                              DatasetInt(row, PrivateGroup, ServerColumns, 0));
    if (pixels < 0) {
        QV_LOG(QV_LOG_WARN, "AppendExpectedSize: image size of " << fileName << " out of range, header allowance only");
        pixels = 0;
    }
    const int64_t expected = int64_t{m_settings.DICOMHeaderReadSize} + pixels;
    text = fileName + "|" + TQVString(static_cast<long long>(expected));
}

// ------------------------------------------------------------------ blocks

HGLOBAL SeriesLoader::getFrameDO(int32_t series, int32_t image, int32_t frame, bool fromArchive)
{
    TQVString fileName;
    if (changeOf(m_store, series, image) != nullptr)
        fileName = std::string(m_store->GetDATA(series, image)->Name());
    HGLOBAL result = nullptr;
    if (fromArchive) {
        QV_LOG(QV_LOG_TRACE, "getFrameDO iod (serie:" << series << ", image: " << image << ", frame:" << frame << ")");
        result = ReceiveFileFromArchive(fileName, series, image, frame);
    } else {
        QV_LOG(QV_LOG_TRACE, "getFrameDO disc (serie:" << series << ", image: " << image << ", frame:" << frame << ")");
        result = ReadFileFromDisc(fileName, series, image, frame);
    }
    return IsHdo(result, HDO_NO_CONTENT) ? HdoMarker(HDO_FAILED) : result;
}

HGLOBAL SeriesLoader::ReceiveFileFromArchive(const TQVString& fileName, int32_t series, int32_t image,
                                             int32_t frame)
{
    QV_LOG(QV_LOG_TRACE, "ReceiveFileFromArchive (serie:" << series << ", image: " << image << ", frame:" << frame
                                                           << ", file:" << fileName << ")");
    if (fileName.empty())
        return HdoMarker(HDO_FAILED);

    TQVString serverName;
    if (m_store != nullptr && m_store->IsSeriesLoaded(series))
        if (TItemData* item = m_store->HasSerieBilder(series)->ItemData)
            serverName = item->GetServerName();
    QVIODServer* server = Calls.DataServer ? Calls.DataServer(serverName) : nullptr;
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return nullptr;

    TQVString request;
    if (frame <= 0) {
        AppendExpectedSize(series, image, fileName, request);
    } else {
        int32_t length = 0;
        int32_t offset = 0;
        GetFrameRange(series, image, frame, pixelDataOffsetOf(series, image), length, offset);
        // Without a byte range the request would name the whole file.
        if (length <= 0) {
            QV_LOG(QV_LOG_WARN, "ReceiveFileFromArchive: no byte range for frame " << frame << " of " << fileName);
            return nullptr;
        }
        request = fileName + "|" + TQVString(length) + "|" + TQVString(offset);
    }

    imagereading::WorkGuard<TQVString> guard(m_requestsBeingAwaited, request);
    if (!guard.taken())
        return nullptr;

    bool* requested = requestedFlag(m_store, series, image, frame);
    if (m_settings.LoadOnlyFirstImage && (requested == nullptr || !*requested) && server->dataConnection != nullptr) {
        if (server->dataConnection->getFile(request, false) == nullptr)
            server->controlConnection->addFile(request);
    }

    const DataChange* const waitingImage = changeOf(m_store, series, image);
    // A whole file that does not come fails its image, so the tile says so
    // instead of waiting again at every display. Messages ran during the
    // wait: only the record that waited is marked.
    const auto notComing = [&] {
        DataChange* change = changeOf(m_store, series, image);
        if (change != nullptr && change == waitingImage)
            change->ArchiveUnanswered = true;
        return HdoMarker(HDO_FAILED);
    };
    HGLOBAL answer = nullptr;
    const WaitEnd end = imagereading::AwaitArchiveAnswer(
        *server, request, ArchiveWaitLimitMs,
        [this] { processMessages(); },
        answer);
    if (end == WaitEnd::TimedOut) {
        QV_LOG(QV_LOG_WARN, "ReceiveFileFromArchive: no answer for " << request << " within " << ArchiveWaitLimitMs
                                                                     << " ms");
        if (frame <= 0)
            return notComing();
    }
    if (end == WaitEnd::ConnectionLost && frame <= 0) {
        // The connection failed while the file was awaited (its answer or
        // one before it broke off): the file does not come, and the tile
        // says so instead of staying black.
        QV_LOG(QV_LOG_WARN, "ReceiveFileFromArchive: the data connection was lost while " << request
                                                                                        << " was awaited");
        return notComing();
    }
    if (end != WaitEnd::Answer)
        return nullptr;
    // A file whose answer stopped halfway (or was dropped) fails its image
    // as one never sent does, so the tile says so.
    if (answer == QVIODResultData::marker(-1) && frame <= 0) {
        QV_LOG(QV_LOG_WARN, "ReceiveFileFromArchive: " << request << " was not delivered whole");
        return notComing();
    }
    // The records may have gone while messages were processed.
    if (DataChange* change = changeOf(m_store, series, image); frame <= 0 && change != nullptr && change == waitingImage)
        change->ArchiveUnanswered = false;
    requested = requestedFlag(m_store, series, image, frame);
    if (requested != nullptr)
        *requested = false;
    return answer;
}

void SeriesLoader::ReadImageSizeFromFile(const TQVString& fileName, int32_t& frames, int32_t& bits,
                                         int32_t& columns, int32_t& rows)
{
    DcmFileFormat file;
    if (file.loadFile(fileName.c_str(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect).bad())
        return;
    DcmDataset* dataset = file.getDataset();
    const char* framesText = nullptr;
    frames = dataset->findAndGetString(DCM_NumberOfFrames, framesText).good() && framesText != nullptr
                 ? QVAtoi(framesText)
                 : 0;
    Uint16 value = 0;
    bits = dataset->findAndGetUint16(DCM_BitsAllocated, value).good() ? value : 0;
    value = 0;
    columns = dataset->findAndGetUint16(DCM_Columns, value).good() ? value : 0;
    value = 0;
    rows = dataset->findAndGetUint16(DCM_Rows, value).good() ? value : 0;
}

HGLOBAL SeriesLoader::ReadFileFromDisc(const TQVString& fileName, int32_t series, int32_t image, int32_t frame)
{
    if (fileName.empty())
        return HdoMarker(HDO_FAILED);

    int64_t limit = 0;
    int64_t start = 0;
    if (frame >= 1) {
        int32_t length = 0;
        int32_t offset = 0;
        GetFrameRange(series, image, frame, pixelDataOffsetOf(series, image), length, offset);
        if (length <= 0) {
            // Without a byte range the read would return the whole file as the frame.
            QV_LOG(QV_LOG_WARN, "ReadFileFromDisc: no byte range for frame " << frame << " of " << fileName);
            return nullptr;
        }
        limit = length;
        start = offset;
    }

    // A whole file a series load's workers read ahead (only files within
    // the header allowance, which are read whole here as well).
    if (frame < 1 && SeriesReadAhead != nullptr)
        if (HGLOBAL block = SeriesReadAhead->Take(fileName))
            return block;

    // A named pipe or a device the file's name stands for is never waited on.
    const int fd = OpenRegularFile(fileName);
    if (fd < 0) {
        QV_LOG(QV_LOG_WARN, "ReadFileFromDisc: " << fileName << " cannot be opened: " << std::strerror(errno));
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return nullptr;
    }
    const int64_t fileSize = info.st_size;
    // A whole image is limited to the header allowance plus its pixels. A
    // file within the allowance is read whole whatever its pixels are, so
    // its header is not parsed a second time just to learn their size.
    const bool withinAllowance = m_settings.DICOMHeaderReadSize >= 0 && fileSize <= int64_t{m_settings.DICOMHeaderReadSize};
    if (frame < 1 && !withinAllowance) {
        if (IQVDataset* row = serverRow(m_store, series, image)) {
            int32_t bits = serverBits(row, 0);
            int32_t rows = DatasetInt(row, PrivateGroup, ServerRows, 0);
            int32_t columns = DatasetInt(row, PrivateGroup, ServerColumns, 0);
            int32_t frames = DatasetInt(row, PrivateGroup, ServerFrames, 0);
            if (rows == 0 || columns == 0 || bits == 0)
                ReadImageSizeFromFile(fileName, frames, bits, columns, rows);
            // A size out of range sets no limit: the whole file is read.
            const int64_t pixels = rows != 0 && columns != 0 && bits != 0 ? bytesFor(bits, rows, columns) : -1;
            if (pixels > 0)
                limit = int64_t{m_settings.DICOMHeaderReadSize} + pixels;
        }
    }
    const int64_t length = (limit == 0 || limit > fileSize) ? fileSize : limit;
    if (length <= 0) {
        ::close(fd);
        QV_LOG(QV_LOG_WARN, "ReadFileFromDisc: nothing to read in " << fileName);
        return nullptr;
    }
    // Not zero-filled: the read fills the whole block, and a short read
    // gives the block up.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(length));
    if (block == nullptr) {
        ::close(fd);
        QV_LOG(QV_LOG_ERROR, "ReadFileFromDisc: no memory for " << length << " bytes of " << fileName);
        return nullptr;
    }
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    const bool complete = bytes != nullptr && ReadWholeRange(fd, bytes, static_cast<size_t>(length), static_cast<off_t>(start));
    GlobalUnlock(block);
    ::close(fd);
    if (!complete) {
        GlobalFree(block);
        QV_LOG(QV_LOG_WARN, "ReadFileFromDisc: short read of " << fileName << " (" << length << " bytes from "
                                                                << start << ")");
        return nullptr;
    }
    return block;
}
