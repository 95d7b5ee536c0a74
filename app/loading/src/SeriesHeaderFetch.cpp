// Series objects and header values from the archive or the disc: the objects
// of a presentation-state series, the device name of a study and the views of
// a mammography study. Each lists a series, fetches image files (whole, or
// only their first 120000 bytes) and leaves marks in the navigator's rows so
// that it runs once per item.

#include "OpenRegularFile.h"
#include "SeriesLoader.h"

#include "ControllerGlobals.h"
#include "ImageReadingSupport.h"
#include "Laterality.h"
#include "MammoMagnification.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "SeriesImageRow.h"
#include "ServerGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"
#include "VclException.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The bytes a partial request asks for and a partial local read takes.
constexpr size_t PartialFileBytes = 120000;
constexpr const char* PartialRequestSuffix = "|120000";

// Marks in the rows.
constexpr uint16_t FetchGroup = 0x9917;
constexpr uint16_t SeriesFetched = 0x1058;
constexpr uint16_t SeriesFetchFailed = 0x1059;
constexpr uint16_t MammoGroup = 0x9913;
constexpr uint16_t MammoView = 0x1074;
constexpr uint16_t MammoLaterality = 0x1075;
constexpr uint16_t MammoOrientation = 0x1076;
constexpr uint16_t MammoMagnification = 0x1077;

// Header values are read into buffers of this many bytes (at most one less
// taken); the processing description into a larger one.
constexpr int32_t ValueBuffer = 64;
constexpr int32_t ProcessingDescriptionBuffer = 251;
constexpr size_t SeriesDescriptionLimit = 127;

TItemData* fetchedItemData(TElTreeItem* item)
{
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

bool hasElement(IQVDataset* row, uint16_t group, uint16_t element)
{
    return row != nullptr && row->getElement(QVTagAddress(group, element, 0)) != nullptr;
}

void insertText(IQVDataset* row, uint16_t group, uint16_t element, const TQVString& value)
{
    if (row == nullptr)
        return;
    std::unique_ptr<IQVDataElement> created = row->createElement(QVTagAddress(group, element, 0));
    if (!created)
        return;
    created->setString(value);
    row->insertElement(created.get());
}

bool isNavigatorItem(TItemData* data)
{
    return data != nullptr && data->IsNavigatorItem() != 0;
}

bool isSeriesItem(TItemData* data)
{
    return data != nullptr && data->IsSeries() != 0;
}

// The server of the row with both connections, else null.
QVIODServer* dataServerOf(const SeriesLoaderCalls& calls, TItemData* data)
{
    if (data == nullptr || !calls.DataServer)
        return nullptr;
    QVIODServer* server = calls.DataServer(data->GetServerName());
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return nullptr;
    return server;
}

// Lists the series into the loader's SelectedList; a failure is logged and
// the list taken as it is.
void listSeries(const SeriesLoaderCalls& calls, TItemData* data)
{
    if (!calls.ListSeries) {
        QV_LOG(QV_LOG_ERROR, "GetSeries: no image list for the series");
        return;
    }
    try {
        calls.ListSeries(data);
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "GetSeries qv exception: " << e.what());
    } catch (const Exception& e) {
        QV_LOG(QV_LOG_ERROR, "GetSeries bo exception: " << e.Message);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "GetSeries bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "GetSeries unknown exception");
    }
}

// The file reference the series' image list starts with; nullopt when it
// lists no images. A series item with an image cache gives its first entry's
// file without being listed: listing a series of hundreds of thousands of
// files for its first name copied every row while the window waited.
std::optional<TQVString> firstListedFile(const SeriesLoaderCalls& calls, const SeriesImageRows& list,
                                         TItemData* data)
{
    if (data != nullptr)
        for (const TListItem* cached : data->ImageItems)
            if (cached != nullptr)
                return ImageFileOf(*cached);
    listSeries(calls, data);
    if (list.empty())
        return std::nullopt;
    return list.front().File;
}

// The file references of the listed images, in list order. Taken out of the
// list before any fetch: the waits process messages, and another handler may
// refill the list meanwhile.
std::vector<TQVString> listedReferences(const SeriesImageRows& list)
{
    std::vector<TQVString> references;
    for (const SeriesImageRow& row : list)
        references.push_back(row.File);
    return references;
}

// No images: the item's data gets the no-images flag and the series row is
// unchecked and redrawn.
void markEmpty(TItemData* data, TElTreeItem* seriesItem)
{
    if (data != nullptr)
        data->SetEmpty(1);
    if (seriesItem != nullptr) {
        seriesItem->SetChecked(false);
        seriesItem->RedrawItem(true);
    }
}

// How a fetch ended.
enum class FetchEnd {
    Block,          // a block of the file
    NotDelivered,   // -1 or -4: the file will not come (or the local file could not be read)
    Stopped,        // StopFlag: the program closes
    Abandoned,      // no answer within the limit, or the data connection went: ask again next time
};

// A fetched block, given back on every path: the imaging library lets go of
// its object of the block, then the block is freed.
class FetchedBlock
{
public:
    FetchedBlock(HGLOBAL handle, const TImagingEntries& entries) : m_handle(handle), m_entries(entries) {}
    ~FetchedBlock()
    {
        if (!IsRealHdo(m_handle))
            return;
        if (m_entries.P_FreeOffisDataset != nullptr)
            m_entries.P_FreeOffisDataset(m_handle);
        GlobalFree(m_handle);
    }
    FetchedBlock(const FetchedBlock&) = delete;
    FetchedBlock& operator=(const FetchedBlock&) = delete;

    HGLOBAL handle() const { return m_handle; }

private:
    HGLOBAL m_handle;
    const TImagingEntries& m_entries;
};

// The block's bytes while it is locked.
class LockedBytes
{
public:
    explicit LockedBytes(HGLOBAL handle) : m_handle(handle), m_bytes(static_cast<uint8_t*>(GlobalLock(handle))) {}
    ~LockedBytes()
    {
        if (m_bytes != nullptr)
            GlobalUnlock(m_handle);
    }
    LockedBytes(const LockedBytes&) = delete;
    LockedBytes& operator=(const LockedBytes&) = delete;

    uint8_t* bytes() const { return m_bytes; }
    size_t size() const { return m_bytes != nullptr ? GlobalSize(m_handle) : 0; }

private:
    HGLOBAL m_handle;
    uint8_t* m_bytes;
};

// A local file read-only into a block of its size, or of at most
// PartialFileBytes for a partial read. The block holds the file's bytes and
// nothing behind them: zeros after the end of a short file (a key object
// selection, a report) would be parsed as thousands of empty elements, each
// one warned about. A file that shrank while read is cut to what was read.
// -1 when it cannot be opened, is empty or cannot be read, or the block
// cannot be had.
HGLOBAL readLocalFile(const TQVString& path, bool partial)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        QV_LOG(QV_LOG_WARN, "Local file " << path << " cannot be opened: " << std::strerror(errno));
        return HdoMarker(HDO_FAILED);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        QV_LOG(QV_LOG_WARN, "Local file " << path << " is empty or its size cannot be read");
        return HdoMarker(HDO_FAILED);
    }
    const size_t fileSize = static_cast<size_t>(info.st_size);
    const size_t blockSize = partial ? std::min(PartialFileBytes, fileSize) : fileSize;
    HGLOBAL block = GlobalAlloc(GHND, blockSize);
    if (block == nullptr) {
        ::close(fd);
        QV_LOG(QV_LOG_ERROR, "No memory for " << blockSize << " bytes of " << path);
        return HdoMarker(HDO_FAILED);
    }
    const size_t wanted = blockSize;
    bool failed = false;
    size_t done = 0;
    {
        LockedBytes target(block);
        while (target.bytes() != nullptr && done < wanted) {
            const ssize_t n = ::read(fd, target.bytes() + done, wanted - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;   // the file shrank
            done += static_cast<size_t>(n);
        }
        failed = failed || target.bytes() == nullptr || done == 0;
    }
    ::close(fd);
    if (!failed && done < wanted) {
        HGLOBAL shorter = GlobalReAlloc(block, done, GMEM_MOVEABLE);
        failed = shorter == nullptr;
        if (shorter != nullptr)
            block = shorter;
    }
    if (failed) {
        GlobalFree(block);
        QV_LOG(QV_LOG_WARN, "Local file " << path << " cannot be read: " << std::strerror(errno));
        return HdoMarker(HDO_FAILED);
    }
    return block;
}

// A partial block's last byte set to 0, so that a value cut at its end
// ends there. A block shorter than a partial read holds a whole file, whose
// last byte is the file's own and stays.
void endCutBlock(HGLOBAL handle)
{
    const LockedBytes bytes(handle);
    if (bytes.size() == PartialFileBytes)
        bytes.bytes()[bytes.size() - 1] = 0;
}

// Asks the archive for the request and waits for it: the data connection is
// asked without taking the file until it reports one, then the file is
// taken. Waits 100 ms at a time on the result event and lets messages run
// when a wait times out.
FetchEnd awaitArchiveFile(QVIODServer& server, const TQVString& request, int32_t limitMs,
                          const std::function<void()>& processMessages, HGLOBAL& answer)
{
    CreateServerGlobals();
    answer = nullptr;
    server.controlConnection->addFile(request);
    const auto start = std::chrono::steady_clock::now();
    while (!StopFlag) {
        std::shared_ptr<QVDataConnection> data = server.dataConnection;
        if (data == nullptr) {
            QV_LOG(QV_LOG_WARN, "Data connection gone while waiting for " << request);
            return FetchEnd::Abandoned;
        }
        if (data->getFile(request, false) != nullptr) {
            answer = data->getFile(request, true);
            if (answer != nullptr)
                return FileNotComing(answer) ? FetchEnd::NotDelivered : FetchEnd::Block;
        }
        if (data->isLost()) {
            QV_LOG(QV_LOG_WARN, "Data connection lost while waiting for " << request);
            return FetchEnd::Abandoned;
        }
        if (ResultEvent->wait(100) == WAIT_TIMEOUT && processMessages)
            processMessages();
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (!StopFlag && waited >= limitMs) {
            QV_LOG(QV_LOG_WARN, "No answer for " << request << " within " << limitMs << " ms");
            return FetchEnd::Abandoned;
        }
    }
    return FetchEnd::Stopped;
}

// Whether the item still hangs in the tree: the waits let messages run, and
// the navigator may have removed it meanwhile.
bool stillInTree(TElTree* tree, TElTreeItem* item)
{
    if (tree == nullptr || item == nullptr)
        return false;
    for (TElTreeItem* at = tree->Items().GetFirstNode(); at != nullptr; at = at->GetNext())
        if (at == item)
            return true;
    return false;
}

// One fetch of a file reference: from the archive for an item of the
// navigator's patient tree, else from the local file.
struct Fetch
{
    FetchEnd end = FetchEnd::NotDelivered;
    HGLOBAL handle = nullptr;
};

Fetch fetchFile(QVIODServer& server, const TQVString& reference, bool partial, bool fromArchive, int32_t limitMs,
                const std::function<void()>& processMessages)
{
    Fetch result;
    if (fromArchive) {
        const TQVString request = partial ? reference + PartialRequestSuffix : reference;
        result.end = awaitArchiveFile(server, request, limitMs, processMessages, result.handle);
    } else {
        result.handle = readLocalFile(reference, partial);
        result.end = IsRealHdo(result.handle) ? FetchEnd::Block : FetchEnd::NotDelivered;
    }
    if (StopFlag)
        result.end = FetchEnd::Stopped;
    return result;
}

// A header value of the object through the imaging library: at most
// capacity - 1 bytes, empty when absent. `status` receives the library's
// answer (negative when it failed, -1 without the entry point).
TQVString headerValue(const TImagingEntries& entries, HGLOBAL object, uint16_t group, uint16_t element,
                      int32_t capacity, int16_t* status = nullptr)
{
    std::vector<char> buffer(static_cast<size_t>(capacity), '\0');
    const int16_t answer =
        entries.P_GetDOString != nullptr ? entries.P_GetDOString(object, group, element, buffer.data(), capacity) : -1;
    if (status != nullptr)
        *status = answer;
    buffer.back() = '\0';
    return TQVString(buffer.data());
}

bool holdsPart(const TQVString& upper, const char* part)
{
    return upper.find(part) != std::string::npos;
}

// "CC" or "MLO" from a description, empty when it names neither.
TQVString viewFromDescription(const TQVString& text)
{
    const TQVString upper = AnsiUpperCase(text);
    if (holdsPart(upper, "CC"))
        return "CC";
    if (holdsPart(upper, "ML") || holdsPart(upper, "OB"))
        return "MLO";
    return {};
}

// The text cut to at most `limit` bytes at a character boundary.
TQVString cutText(const TQVString& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

void SeriesLoader::FetchSeriesDatasets(TElTreeItem* seriesItem)
{
    const std::function<void()> waitMessages = [this] { processMessages(); };
    TItemData* data = fetchedItemData(seriesItem);
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    if (row == nullptr)
        return;
    if (imagereading::DatasetInt(row, FetchGroup, SeriesFetched) == 1)
        return;
    QVIODServer* server = dataServerOf(Calls, data);
    if (server == nullptr)
        return;
    listSeries(Calls, data);
    if (SelectedList.empty()) {
        markEmpty(data, seriesItem);
        return;
    }
    data->SetEmpty(0);
    const std::vector<TQVString> references = listedReferences(SelectedList);
    const bool fromArchive = isNavigatorItem(data);
    TElTree* tree = seriesItem->Tree();
    for (const TQVString& reference : references) {
        if (reference.empty())
            continue;
        const Fetch fetched =
            fetchFile(*server, reference, false, fromArchive, ArchiveWaitLimitMs, waitMessages);
        const FetchedBlock block(fetched.handle, m_entries);
        if (fetched.end == FetchEnd::Stopped || fetched.end == FetchEnd::Abandoned)
            return;
        if (fromArchive && !stillInTree(tree, seriesItem)) {
            QV_LOG(QV_LOG_WARN, "FetchSeriesDatasets: the series left the tree while " << reference << " came");
            return;
        }
        insertText(row, FetchGroup, SeriesFetched, "1");
        if (fetched.end == FetchEnd::NotDelivered) {
            QV_LOG(QV_LOG_WARN, "FetchSeriesDatasets: " << reference << " was not delivered");
            insertText(row, FetchGroup, SeriesFetchFailed, "1");
            return;
        }
        // The object is kept even when it does not parse to its end.
        auto file = std::make_unique<DcmFileFormat>();
        {
            const LockedBytes bytes(block.handle());
            DcmInputBufferStream stream;
            stream.setBuffer(bytes.bytes(), static_cast<offile_off_t>(bytes.size()));
            stream.setEos();
            file->transferInit();
            file->read(stream, EXS_Unknown, EGL_noChange);
            file->transferEnd();
            stream.releaseBuffer();
        }
        data->PresentationStates.push_back(new QVDicomDataset(file->getAndRemoveDataset(), true));
    }
}

void SeriesLoader::FetchStudyDeviceName(TElTreeItem* studyItem)
{
    const std::function<void()> waitMessages = [this] { processMessages(); };
    TItemData* studyData = fetchedItemData(studyItem);
    IQVDataset* studyRow = studyData != nullptr ? studyData->GetDataset() : nullptr;
    if (studyRow == nullptr || hasElement(studyRow, 0x0008, 0x1090))
        return;
    TElTreeItem* seriesItem = nullptr;
    for (int32_t c = 0; c < studyItem->Count() && seriesItem == nullptr; ++c)
        if (isSeriesItem(fetchedItemData(studyItem->Child(c))))
            seriesItem = studyItem->Child(c);
    TItemData* seriesData = fetchedItemData(seriesItem);
    QVIODServer* server = dataServerOf(Calls, seriesData);
    if (server == nullptr)
        return;
    const std::optional<TQVString> first = firstListedFile(Calls, SelectedList, seriesData);
    if (!first) {
        markEmpty(studyData, seriesItem);
        return;
    }
    studyData->SetEmpty(0);
    const TQVString& reference = *first;
    if (reference.empty())
        return;
    const bool fromArchive = isNavigatorItem(studyData);
    const Fetch fetched = fetchFile(*server, reference, true, fromArchive, ArchiveWaitLimitMs, waitMessages);
    const FetchedBlock block(fetched.handle, m_entries);
    if (fetched.end == FetchEnd::Stopped || fetched.end == FetchEnd::Abandoned)
        return;
    if (fromArchive && !stillInTree(studyItem->Tree(), studyItem)) {
        QV_LOG(QV_LOG_WARN, "FetchStudyDeviceName: the study left the tree while " << reference << " came");
        return;
    }
    if (fetched.end == FetchEnd::NotDelivered) {
        insertText(studyRow, 0x0008, 0x1090, "");
        return;
    }
    endCutBlock(block.handle());
    const TQVString model = headerValue(m_entries, block.handle(), 0x0008, 0x1090, ValueBuffer);
    const TQVString manufacturer = headerValue(m_entries, block.handle(), 0x0008, 0x0070, ValueBuffer);
    insertText(studyRow, 0x0008, 0x1090, model.empty() ? manufacturer : model);
}

void SeriesLoader::ReadMammoViews(TElTreeItem* studyItem)
{
    const std::function<void()> waitMessages = [this] { processMessages(); };
    TItemData* studyData = fetchedItemData(studyItem);
    if (studyItem == nullptr || studyData == nullptr)
        return;
    const bool fromArchive = isNavigatorItem(studyData);
    TElTree* tree = studyItem->Tree();
    for (int32_t c = 0; c < studyItem->Count(); ++c) {
        TElTreeItem* seriesItem = studyItem->Child(c);
        TItemData* data = fetchedItemData(seriesItem);
        if (!isSeriesItem(data))
            continue;
        IQVDataset* row = data->GetDataset();
        if (hasElement(row, MammoGroup, MammoView))
            continue;
        QVIODServer* server = dataServerOf(Calls, data);
        if (server == nullptr || row == nullptr)
            return;
        const std::optional<TQVString> first = firstListedFile(Calls, SelectedList, data);
        if (!first) {
            markEmpty(data, seriesItem);
            continue;
        }
        data->SetEmpty(0);
        const TQVString& reference = *first;
        if (reference.empty())
            continue;
        const Fetch fetched =
            fetchFile(*server, reference, true, fromArchive, ArchiveWaitLimitMs, waitMessages);
        const FetchedBlock block(fetched.handle, m_entries);
        if (fetched.end == FetchEnd::Stopped || fetched.end == FetchEnd::Abandoned)
            return;
        if (fromArchive && !stillInTree(tree, seriesItem)) {
            QV_LOG(QV_LOG_WARN, "ReadMammoViews: the series left the tree while " << reference << " came");
            return;
        }
        if (fetched.end == FetchEnd::NotDelivered) {
            for (const uint16_t element : {MammoView, MammoLaterality, MammoOrientation, MammoMagnification})
                insertText(row, MammoGroup, element, "");
            insertText(row, 0x0008, 0x0033, "");
            break;
        }
        const HGLOBAL object = block.handle();
        endCutBlock(object);
        const TImagingEntries& lib = m_entries;
        TQVString view = headerValue(lib, object, 0x0018, 0x5101, ValueBuffer);
        TQVString orientation = headerValue(lib, object, 0x0020, 0x0020, ValueBuffer);
        const TQVString protocol = headerValue(lib, object, 0x0018, 0x1030, ValueBuffer);
        TQVString side = headerValue(lib, object, 0x0020, 0x0060, ValueBuffer);
        if (side.empty())
            side = headerValue(lib, object, 0x0020, 0x0062, ValueBuffer);
        TQVString seriesDescription = headerValue(lib, object, 0x0008, 0x103E, ValueBuffer);
        const TQVString studyDescription = headerValue(lib, object, 0x0008, 0x1030, ValueBuffer);

        // The side rules are the image reader's, so a series row and its
        // images never name different sides.
        const TQVString viewSide = LateralityFromValue(LateralityFromViewPosition(view));
        if (side.empty())
            side = viewSide;
        if (orientation.empty() && !viewSide.empty())
            orientation = view.size() > 2 ? view.substr(2) : TQVString();
        if (side.empty() || view.empty()) {
            int16_t status = -1;
            const TQVString processing =
                headerValue(lib, object, 0x0018, 0x1400, ProcessingDescriptionBuffer, &status);
            if (status >= 0) {
                const TQVString processingSide = LateralityFromProcessingDescription(processing);
                if (!processingSide.empty())
                    side = processingSide;
                const TQVString processingView = viewFromDescription(processing);
                if (!processingView.empty())
                    view = processingView;
            }
        }
        if (side.empty())
            side = LateralityFromProtocolName(protocol);
        if (view.empty()) {
            const TQVString upper = AnsiUpperCase(protocol);
            if (holdsPart(upper, "MLO"))
                view = "MLO";
            if (holdsPart(upper, "ML"))
                view = "MLO";
            if (holdsPart(upper, "CC"))
                view = "CC";
        }
        if (side.empty())
            side = LateralityFromPatientOrientation(orientation);
        if (side.empty())
            side = LateralityFromSeriesDescription(seriesDescription);
        if (view.empty())
            view = viewFromDescription(seriesDescription);
        if (view.empty())
            view = viewFromDescription(studyDescription);

        int16_t timeStatus = -1;
        TQVString time = headerValue(lib, object, 0x0008, 0x0033, ValueBuffer, &timeStatus);
        if (timeStatus <= 0 || time.empty())
            time = headerValue(lib, object, 0x0008, 0x0032, ValueBuffer);

        const bool magnification = m_settings.CheckMammoEnlargement && IsMammoMagnification(m_entries, object);

        if (m_settings.ReplaceMammoSeriesDescription && seriesDescription.empty()) {
            seriesDescription = cutText(view + " " + orientation, SeriesDescriptionLimit);
            insertText(row, 0x0008, 0x103E, seriesDescription);
        }
        insertText(row, MammoGroup, MammoMagnification, magnification ? "1" : "");
        insertText(row, MammoGroup, MammoView, view);
        insertText(row, MammoGroup, MammoLaterality, side);
        insertText(row, MammoGroup, MammoOrientation, orientation);
        insertText(row, 0x0008, 0x0033, time);
    }
    if (tree != nullptr)
        tree->Sort(true);
}
