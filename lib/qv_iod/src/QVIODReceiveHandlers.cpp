#include "QVIODReceiveHandlers.h"

#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVIODDatasetBounds.h"
#include "QVIODFrame.h"
#include "QVIODResultData.h"
#include "QVLog.h"
#include "QVSocketStream.h"
#include "ServerGlobals.h"
#include "TQVGuard.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace {

// The stream form of a block read into a new dataset; a block that does not
// parse ends the frame as a protocol error. Its declared lengths are held
// against its size before DCMTK sees it: DCMTK would allocate what an element
// announces before finding the bytes missing.
std::unique_ptr<QVDicomDataset> datasetFromBlock(const std::string& bytes, uint16_t messageClass)
{
    const std::string problem = qviod::datasetBoundsProblem(bytes);
    if (!problem.empty())
        throw qviod::QVIODFrameError("block is no dataset (" + TQVString(problem) +
                                         "): " + qviod::blockContext(messageClass, 1, uint32_t(bytes.size())),
                                     __FILE__, __LINE__);
    auto dataset = std::make_unique<QVDicomDataset>();
    try {
        std::istringstream in(bytes, std::ios::binary);
        dataset->readDatasetFromStream(in);
    } catch (const QVException& e) {
        throw qviod::QVIODFrameError("block is no dataset (" + TQVString(e.what()) +
                                         "): " + qviod::blockContext(messageClass, 1, uint32_t(bytes.size())),
                                     __FILE__, __LINE__);
    }
    return dataset;
}

QVSocketStream& inputOf(QVSocketStream* stream, const TQVString& name)
{
    if (stream == nullptr)
        throw QVNetworkException(name + " has no input stream", __FILE__, __LINE__);
    return *stream;
}

void setEvent(const std::unique_ptr<WinEvent>& event)
{
    if (event)
        event->set();
}

// A global memory block that is freed unless released.
struct BlockOwner {
    HGLOBAL handle = nullptr;
    ~BlockOwner()
    {
        if (handle != nullptr)
            GlobalFree(handle);
    }
    HGLOBAL release() { return std::exchange(handle, nullptr); }
};

} // namespace

QVIODDicomImageResponseReceiveHandler::QVIODDicomImageResponseReceiveHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODDicomImageResponseReceiveHandler");
}

void QVIODDicomImageResponseReceiveHandler::process()
{
    QVSocketStream& in = inputOf(m_input, m_name);
    const TQVString id = qviod::textFromWire(qviod::readBlock(in, 17, 1));
    const uint32_t length = qviod::readU32(in, 17, 2, "length");
    // The file marked as not delivered (unless an answer for it came
    // before), so that whoever waits for it learns at once.
    const auto markNotDelivered = [&] {
        if (m_resultData != nullptr) {
            QVGuard guard(&m_resultData->lock(), false, true);
            HGLOBAL& entry = m_resultData->files()[id];
            if (entry == nullptr)
                entry = QVIODResultData::marker(-1);
        }
        setEvent(ResultEvent);
    };
    // A server that announces more than was asked for is not believed: the
    // content would be held in memory whole. What follows the length cannot
    // be told from the next frame, so the connection ends.
    if (const std::optional<uint32_t> bound = qviod::requestedFileBound(id); bound && length > *bound) {
        markNotDelivered();
        throw qviod::QVIODFrameError("file answer past its bound: " + id + " announces " +
                                         TQVString(std::to_string(length)) + " bytes, at most " +
                                         TQVString(std::to_string(*bound)) + " asked for",
                                     __FILE__, __LINE__);
    }
    // An empty answer is the server's "not held"; the caller that asked says
    // what that means for it.
    if (length == 0)
        QV_LOG(QV_LOG_DEBUG, "No file content for ZAZ Request: " << id);
    if (id.empty()) {
        QV_LOG(QV_LOG_ERROR, "Bad ZAZ file - no filename");
        qviod::dropBytes(in, length, qviod::FileDropPiece, 17, 2, length);
        return;
    }

    // A body that stops coming (a sender stuck in the middle, a connection
    // that ends) is no file: the file is marked as not delivered, and the
    // connection ends, as nothing after the missing bytes can be told from
    // the next frame.
    const auto notDelivered = [&](uint32_t received) {
        markNotDelivered();
        QVSocketStreamBuffer* buffer = in.getBuffer();
        const bool stalled = buffer != nullptr && buffer->stalled();
        return "the answer for " + id + (stalled ? " stopped coming after " : " ended after ") +
               TQVString(std::to_string(received)) + " of " + TQVString(std::to_string(length)) + " bytes" +
               (stalled ? " (nothing for " + TQVString(buffer->stallLimit()) + " ms)" : TQVString());
    };
    const StallBoundedReads bounded(in.getBuffer());
    BlockOwner block;
    uint32_t read = 0;
    bool dropped = false;
    while (read < length) {
        const uint32_t step = std::min(qviod::FileContentStep, length - read);
        if (block.handle == nullptr) {
            block.handle = allocate(GMEM_MOVEABLE | GMEM_ZEROINIT, step);
            if (block.handle == nullptr) {
                QV_LOG(QV_LOG_ERROR, "GlobalAlloc failed (read:" << read << ")");
                dropped = true;
                break;
            }
        } else if (reallocate(block.handle, size_t(read) + step, GMEM_MOVEABLE | GMEM_ZEROINIT) == nullptr) {
            QV_LOG(QV_LOG_ERROR, "GlobalReAlloc failed (read:" << read << ")");
            GlobalFree(block.release());
            dropped = true;
            break;
        }
        char* data = static_cast<char*>(GlobalLock(block.handle));
        if (data == nullptr)
            throw QVSystemException("GlobalLock failed for ZAZ file " + id, __FILE__, __LINE__);
        try {
            qviod::readBytes(in, data + read, step, 17, 2, length);
        } catch (const std::exception&) {
            GlobalUnlock(block.handle);
            const auto partial = static_cast<uint32_t>(std::max<std::streamsize>(in.gcount(), 0));
            throw qviod::QVIODFrameError(notDelivered(read + partial), __FILE__, __LINE__);
        } catch (...) {
            // Nothing but the block's lock is ours to undo; the caller ends
            // the connection whatever was thrown.
            GlobalUnlock(block.handle);
            throw;
        }
        GlobalUnlock(block.handle);
        read += step;
    }
    if (dropped) {
        QV_LOG(QV_LOG_ERROR, "Can't allocated data for iod file. trashing data from socket (size:" << length << ")");
        qviod::dropBytes(in, length - read, qviod::FileDropPiece, 17, 2, length);
    }

    if (m_resultData == nullptr)
        return;
    {
        QVGuard guard(&m_resultData->lock(), false, true);
        HGLOBAL& entry = m_resultData->files()[id];
        if (entry != nullptr) {
            QV_LOG(QV_LOG_WARN, "HDO requested twice: " << id);
        } else if (dropped) {
            entry = QVIODResultData::marker(-1);
        } else if (length == 0) {
            entry = QVIODResultData::marker(-4);
        } else {
            entry = block.release();
        }
    }
    setEvent(ResultEvent);
}

QVIODSQLQueryResponseReceiveHandler::QVIODSQLQueryResponseReceiveHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODSQLQueryResponseReceiveHandler");
}

void QVIODSQLQueryResponseReceiveHandler::process()
{
    QVSocketStream& in = inputOf(m_input, m_name);
    const std::string bytes = qviod::readBlock(in, 19, 1);
    qviod::dropBlock(in, 19, 2);
    if (bytes.empty()) {
        QV_LOG(QV_LOG_WARN, "ZAZ result without dataset dropped: " << qviod::blockContext(19, 1, 0));
        return;
    }
    std::unique_ptr<QVDicomDataset> dataset = datasetFromBlock(bytes, 19);
    if (dataset->elementText(QVTagAddress(0x9913, 0x1030, 0)) == "IOD_STOP")
        setEvent(QuerySlotEvent);
    if (m_resultData != nullptr) {
        QVGuard guard(&m_resultData->lock(), false, true);
        m_resultData->results().push_back(std::move(dataset));
    }
    setEvent(ResultEvent);
}

QVIODMessageReceiveHandler::QVIODMessageReceiveHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODMessageReceiveHandler");
}

void QVIODMessageReceiveHandler::process()
{
    QVSocketStream& in = inputOf(m_input, m_name);
    const std::string bytes = qviod::readBlock(in, 23, 1);
    qviod::dropBlock(in, 23, 2);
    if (bytes.empty()) {
        QV_LOG(QV_LOG_WARN, "ZAZ server message without dataset dropped: " << qviod::blockContext(23, 1, 0));
        return;
    }
    std::unique_ptr<QVDicomDataset> dataset = datasetFromBlock(bytes, 23);
    CreateServerGlobals();
    QVGuard guard(ServerDataLock.get(), false, true);
    ServerMessageList.push_back(std::move(dataset));
    setEvent(ResultEvent);
}

QVIODVersionQueryResponseReceiveHandler::QVIODVersionQueryResponseReceiveHandler(uint16_t messageClass,
                                                                                 uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODVersionQueryResponseReceiveHandler");
}

void QVIODVersionQueryResponseReceiveHandler::process()
{
    QVSocketStream& in = inputOf(m_input, m_name);
    const TQVString text = qviod::textFromWire(qviod::readBlock(in, 24, 1));
    qviod::dropBlock(in, 24, 2);
    CreateServerGlobals();
    QVGuard guard(ServerDataLock.get(), false, true);
    VersionsReceived = true;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(';', start);
        const TQVString piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.empty())
            break;
        ServerVersionList.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

QVIODDevNullHandler::QVIODDevNullHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODDevNullHandler");
}

void QVIODDevNullHandler::process()
{
    QVSocketStream& in = inputOf(m_input, m_name);
    qviod::dropBlock(in, m_messageClass, 1);
    qviod::dropBlock(in, m_messageClass, 2);
}
