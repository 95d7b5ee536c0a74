// Opening a navigation item: the dispatch by the item's kind, the report and
// document rows, and the presentation states of a study.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GlobalMemory.h"
#include "ImageLoadHandlerSupport.h"
#include "ImageReadingSupport.h"
#include "ImageStoreRecords.h"
#include "PrivateFolder.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "ReportTempFile.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "WriteFileSafely.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace itemload {

// Fills the loader's SelectedList for the item and returns its length; 0 tells the caller to mark
// the item empty. The length is taken after the waiting messages were handled, so it is that of
// the list as it stands on return.
int32_t BuildImageList(TNEWDATAFORM& form, TItemData* data)
{
    try {
        form.Loader->GetSeries(data);
    } catch (...) {
        // The list stays as the query left it; an empty one marks the item.
    }
    itemopen::ProcessMessages(form);
    return static_cast<int32_t>(form.Loader->SelectedList.size());
}

// The item itself must not be null; only its data may be missing. The check mark is removed here
// as in MarkItemLoaded, so an item that was dealt with does not stay selected.
void MarkItemEmpty(TElTreeItem* item)
{
    if (TItemData* data = DataOf(item))
        data->SetEmpty(1);
    item->SetChecked(false);
    item->RedrawItem(true);
}

void MarkItemLoaded(TElTreeItem* item)
{
    if (TItemData* data = DataOf(item))
        data->SetLoaded(1);
    item->SetChecked(false);
    item->RedrawItem(true);
}

void ReleaseQuietly(TNEWDATAFORM& form, int32_t slot)
{
    try {
        if (form.IsSeriesLoaded(slot))
            form.ReleaseSeries(slot);
    } catch (...) {
        // The slot stays as it is; the load goes on.
    }
}

// Loads the scout series belonging to seriesItem into the companion slot, COMPANION_SLOT_OFFSET
// above the slot of the series. Each step catches its own exceptions: a scout that cannot be had
// must not stop the series it only accompanies.
void LoadMiniScout(TNEWDATAFORM& form, TElTreeItem* seriesItem, int32_t slot, TFORM_MAIN* viewer, bool loadAll)
{
    const int32_t companion = slot + COMPANION_SLOT_OFFSET;
    if (TElTreeItem* scout = form.FindScoutSeriesItem(seriesItem)) {
        // The companion slot may still hold the scout of the series shown before, which has to go
        // before the new one is loaded into it.
        ReleaseQuietly(form, companion);
        TItemData* scoutData = DataOf(scout);
        try {
            // Puts the scout's rows into the loader's one SelectedList, replacing those of the
            // main series. A caller must be done with its own rows before calling LoadMiniScout.
            form.Loader->GetSeries(scoutData);
        } catch (...) {
        }
        try {
            form.LoadSerie(nullptr, companion, loadAll, scout);
        } catch (...) {
        }
        if (!LoadOnlyFirstImage) {
            try {
                // Compares image 1 of the slot with the companion's images, so both must be loaded
                // by now.
                form.ChooseScoutImage(slot, companion);
            } catch (...) {
            }
            if (viewer != nullptr)
                viewer->RepaintTiles(0, true);
        }
        if (form.Context.Store != nullptr) {
            // Looked up only after the load and checked again, because a failed load may have left
            // no record.
            if (SerieBilder* record = form.Context.Store->HasSerieBilder(companion)) {
                record->ItemData = scoutData;
                record->TreeItem = scout;
            }
        }
    }
    // Stands outside the scout branch: the slot gets the setting even when no scout series was
    // found.
    if (form.Context.Store != nullptr) {
        if (SerieBilder* record = form.Context.Store->HasSerieBilder(slot))
            record->ShowScoutLines = ScoutScanlinesAllImages;
    }
}

// Valid slots run from 0 to NO_SERIES_SLOT - 1. An image of exactly one frame gives false, as does
// a slot without image 1.
bool FirstImageHasFrames(const TDataMan* store, int32_t slot)
{
    if (store == nullptr || slot < 0 || slot >= NO_SERIES_SLOT)
        return false;
    const DataChange* first = store->HasDataChange(slot, 1);
    return first != nullptr && first->FrameCount > 1;
}

} // namespace itemload

namespace {

using itemload::DataOf;

constexpr const char* ZipReportDescription = "ZirivavZIPReport";

// Creates the copy of a document: a new file of this user only, never
// through a link; a later row of the same document replaces the copy made
// before in one step, keeping its mode.
class DocumentCopy
{
public:
    explicit DocumentCopy(TQVString path) : m_path(std::move(path)) {}

    // The first successful call creates the file, and it must not exist before; later calls
    // replace it. Mode 0600 lets only the owner read and write. The bytes are not kept, so the
    // caller may free them on return.
    bool write(const void* bytes, size_t length)
    {
        const std::string_view content(static_cast<const char*>(bytes), length);
        std::string error;
        const bool done = m_created ? WriteFileSafely(m_path, content, 0600, error) == FileWriteEnd::Written
                                    : MakePrivateFile(m_path, content, 0600, error);
        if (!done) {
            QV_LOG(QV_LOG_ERROR, "Cannot write the document copy: " << error);
            // written() speaks of the last attempt, not of any: after one good row and one failed
            // row it is false, and a further good row makes it true again.
            m_written = false;
            return false;
        }
        m_created = true;
        m_written = true;
        return true;
    }

    bool written() const { return m_written; }

private:
    TQVString m_path;
    bool m_created = false;
    bool m_written = false;
};

// The document's rows fetched from the archive into the copy, each in turn.
void CopyArchiveRows(TNEWDATAFORM& form, TItemData& data, DocumentCopy& copy)
{
    // Both connections are needed, control and data. Without them the copy stays unwritten, which
    // OpenDocumentItem finds out through written().
    QVIODServer* server = form.GetIODServer("DATA", data.GetServerName());
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    const SeriesImageRows& rows = form.Loader->SelectedList;
    // Each row that arrives replaces the copy, so the last one received is what gets shown.
    // StopFlag is looked at between rows.
    for (size_t i = 0; i < rows.size() && !StopFlag; ++i) {
        const TQVString reference = rows[i].File;
        if (reference.empty())
            continue;
        HGLOBAL answer = nullptr;
        const imagereading::WaitEnd end = imagereading::AwaitArchiveAnswer(
            *server, reference, form.Loader->ArchiveWaitLimitMs, [&form] { itemopen::ProcessMessages(form); }, answer);
        if (end == imagereading::WaitEnd::TimedOut) {
            QV_LOG(QV_LOG_WARN, "ImageLoadHandler: no answer of the archive for " << reference << ", row skipped");
            continue;
        }
        // Unlike a timeout, which costs only its own row, any other end gives up the remaining
        // rows. What was copied until then stays.
        if (end != imagereading::WaitEnd::Answer)
            return;
        // Has to come before GlobalLock: a marker is a number in place of a handle and has no
        // memory to lock or free.
        if (IsGlobalMarker(answer) || answer == nullptr)
            continue;   // -1 or -4: the file is not to be had
        const void* bytes = GlobalLock(answer);
        copy.write(bytes, GlobalSize(answer));
        GlobalUnlock(answer);
        // The answer belongs to this function once it has arrived, so it is freed for every row,
        // whether or not the write succeeded.
        GlobalFree(answer);
    }
}

// Row 0's file of a local document into the copy.
void CopyLocalRow(TNEWDATAFORM& form, DocumentCopy& copy)
{
    const SeriesImageRows& rows = form.Loader->SelectedList;
    if (rows.empty())
        return;
    const TQVString source = rows[0].File;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        QV_LOG(QV_LOG_ERROR, "Cannot read the document " << source);
        return;
    }
    // The whole file is read before anything is written, so a read error halfway leaves no partial
    // copy.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        QV_LOG(QV_LOG_ERROR, "Cannot read the document " << source);
        return;
    }
    copy.write(bytes.data(), bytes.size());
}

void OpenReportItem(TNEWDATAFORM& form, TElTreeItem* item, TItemData& data)
{
    if (AutoExpandOnLoad)
        item->Expand(true);
    IQVDataset* row = data.GetDataset();
    // A report row from a list may lack the element (9913,1021). Then the report is queried once
    // more, and its answer takes the place of the row in the item, so the next opening finds the
    // element if the answer has it.
    const bool hasBody = row != nullptr && row->getElement(QVTagAddress(0x9913, 0x1021, 0)) != nullptr;
    if (!hasBody) {
        if (IQVDataset* answer = itemopen::QuerySingleReport(form.OpenCalls, row)) {
            // The item's old dataset is deleted here and `row` points to nothing from then on; the
            // call below therefore asks the item again. Without an answer the old row is kept and
            // opened.
            delete data.GetDataset();
            data.SetDataset(answer);
        }
    }
    itemopen::OpenReportViewer(form.OpenCalls, "", "", data.GetDataset(), false);
    data.SetLoaded(1);
    item->RedrawItem(true);
}

// Shows an SR or PDF document through a temporary copy: list its rows, name the file, fill it,
// open the viewer. The item is marked loaded only at the end, so a failure on the way leaves it
// unmarked.
void OpenDocumentItem(TNEWDATAFORM& form, TElTreeItem* item, TItemData& data)
{
    if (AutoExpandOnLoad)
        item->Expand(true);
    if (itemload::BuildImageList(form, &data) == 0) {
        itemload::MarkItemEmpty(item);
        return;
    }
    // Takes back a mark from an earlier attempt that found no rows.
    data.SetEmpty(0);
    const TQVString path = MakeReportTempFileName("dcm");
    if (path.empty()) {
        QV_LOG(QV_LOG_ERROR, "ImageLoadHandler: no temporary file for the document, it is not shown");
        return;
    }
    DocumentCopy copy(path);
    // Navigator items have their rows in the archive; the others name a file that can be read
    // directly.
    if (form.IsNavigatorItem(&data))
        CopyArchiveRows(form, data, copy);
    else
        CopyLocalRow(form, copy);
    if (!copy.written()) {
        QV_LOG(QV_LOG_ERROR, "ImageLoadHandler: the document could not be copied to " << path << ", it is not shown");
        return;
    }
    if (form.IsSRItem(&data)) {
        TQVString description = data.GetSeriesDescription();
        // Series Description (0008,103E) from the dataset, for items that do not carry the text
        // themselves.
        if (description.empty())
            description = imagereading::DatasetText(data.GetDataset(), 0x0008, 0x103E);
        // An SR document goes in as the first path, any other as the second. The last argument is
        // true only when the description equals ZipReportDescription exactly.
        itemopen::OpenReportViewer(form.OpenCalls, path, "", nullptr, description == ZipReportDescription);
    } else {
        itemopen::OpenReportViewer(form.OpenCalls, "", path, nullptr, false);
    }
    data.SetLoaded(1);
    item->RedrawItem(true);
}

TQVString ModalityOfItem(TItemData* data)
{
    TQVString modality = data->GetModality();
    if (modality.empty())
        modality = imagereading::DatasetText(data->GetDataset(), 0x0008, 0x0060);
    return modality;
}

} // namespace

// Sends the item to every branch whose kind it matches. A null viewer means all viewers, and only
// such an open of a patient or study is followed for a lost connection.
void TNEWDATAFORM::ImageLoadHandler(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)
{
    QV_LOG(QV_LOG_INFO, "ImageLoadHandler called");
    TItemData* data = DataOf(item);
    if (data == nullptr)
        return;
    // An open into every viewer supersedes one waiting for the server, and
    // is itself opened again when the server's connection breaks meanwhile.
    const bool intoTheViewers = viewer == nullptr && (IsPatientItem(data) || IsStudyItem(data));
    std::shared_ptr<QVDataConnection> connectionBefore;
    if (intoTheViewers) {
        StudyToReopen = nullptr;
        // Remembers the data connection in use before the load, to be compared afterwards. The
        // shared pointer keeps that object alive meanwhile, so a new connection cannot appear at
        // the same address and pass for the old one.
        if (QVIODServer* server = GetIODServer("DEFAULT", ""))
            connectionBefore = GetIODServerConnections(server).data;
    }
    // Each test stands on its own: an SR or PDF row that is also a series
    // passes the series branch (which returns at once) and the document one.
    if (IsPatientItem(data)) {
        if (AutoExpandOnLoad)
            item->Expand(false);
        ImageLoadHandlerPatient(item, viewer, flag);
    }
    if (IsStudyItem(data))
        ImageLoadHandlerStudy(item, viewer, flag);
    if (IsSeriesItem(data)) {
        if (AutoExpandOnLoad)
            item->Expand(true);
        ImageLoadHandlerSeries(item, viewer, flag);
    }
    if (IsReportItem(data))
        OpenReportItem(*this, item, *data);
    if (IsSRItem(data) || IsPDFItem(data))
        OpenDocumentItem(*this, item, *data);
    // Has to come after all branches, since the connection may break in any of them.
    if (intoTheViewers)
        noteConnectionLossDuring(item, connectionBefore);
}

// Expects a series item, whose parent is the study and whose grandparent is the patient; with
// fewer levels above it nothing is done. All of the patient's study items with the same Study
// Instance UID are searched, not only the item's own parent, because the same study can stand in
// the tree more than once.
void TNEWDATAFORM::FetchStudyPresentationStates(TElTreeItem* item)
{
    TItemData* data = DataOf(item);
    TElTreeItem* study = item != nullptr ? item->Parent() : nullptr;
    TElTreeItem* patient = study != nullptr ? study->Parent() : nullptr;
    if (data == nullptr || patient == nullptr)
        return;
    const TQVString studyUid = imagereading::DatasetText(data->GetDataset(), 0x0020, 0x000D);
    for (TElTreeItem* other = patient->GetFirstChild(); other != nullptr; other = other->GetNextSibling()) {
        TItemData* otherData = DataOf(other);
        if (!IsStudyItem(otherData)
            || imagereading::DatasetText(otherData->GetDataset(), 0x0020, 0x000D) != studyUid)
            continue;
        for (TElTreeItem* series = other->GetFirstChild(); series != nullptr; series = series->GetNextSibling()) {
            TItemData* seriesData = DataOf(series);
            // Modality PR is a presentation state. The comparison is made in lower case, so "PR"
            // and "pr" both match, and series of other modalities are not fetched.
            if (seriesData != nullptr && AnsiLowerCase(ModalityOfItem(seriesData)) == "pr")
                itemopen::FetchSeriesDatasets(*this, series);
        }
    }
}
