// "Senden" of the send dialog: C-MOVE identifier files for ticked archive
// data, one C-STORE list file for ticked local files, and their jobs.

#include "TNewSeriesMove.h"

#include "DicomDisplayFormats.h"
#include "DicomNodeList.h"
#include "IQVDataset.h"
#include "PrivateFolder.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVLog.h"
#include "QVSingleMoveHandler.h"
#include "QVTextHelpers.h"
#include "ReportTempFile.h"
#include "SeriesImageRow.h"
#include "SettingsGlobals.h"
#include "StartupToolForms.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TListView.h"
#include "TMoveMonitor.h"
#include "TransferProgramCalls.h"
#include "ViewerCalls.h"
#include "ViewerControllerCalls.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <string>
#include <vector>

// One counter for all instances of the dialog. Its value after a name has been reserved is the
// job's number and the key of its entry in MoveJobTable.
int32_t TNewSeriesMove::MoveDatasetCounter = 0;

namespace {

struct MoveTag
{
    uint16_t Group;
    uint16_t Element;
};

// What a level reads from its rows (all required), what its identifier
// carries with public keys, and its internal id.
struct MoveLevel
{
    // Written as it stands into (0008,0052), the Query/Retrieve Level of the identifier.
    const char* Name;
    // Must include all of PublicKeys and InternalId: identifierOf looks its values up by key, and
    // one that was never read would go out as an empty text.
    std::vector<MoveTag> Required;
    std::vector<MoveTag> PublicKeys;
    MoveTag InternalId;
};

// Patient name, birth date, ID and sex together identify a patient here. There is no public UID at
// this level, so all four are sent and all four form the key for duplicates.
const MoveLevel PatientLevel{"PATIENT",
                             {{0x0010, 0x0010}, {0x0010, 0x0030}, {0x0010, 0x0020}, {0x0010, 0x0040}, {0x9913, 0x1031}},
                             {{0x0010, 0x0010}, {0x0010, 0x0030}, {0x0010, 0x0020}, {0x0010, 0x0040}},
                             {0x9913, 0x1031}};
// Modality (0008,0060) and study date (0008,0020) are required only for the job's text; they are
// not among the keys sent to the archive.
const MoveLevel StudyLevel{"STUDY",
                           {{0x0010, 0x0010},
                            {0x0010, 0x0030},
                            {0x0010, 0x0020},
                            {0x0020, 0x000D},
                            {0x0008, 0x0060},
                            {0x0008, 0x0020},
                            {0x9913, 0x1032}},
                           {{0x0010, 0x0010}, {0x0010, 0x0030}, {0x0010, 0x0020}, {0x0020, 0x000D}},
                           {0x9913, 0x1032}};
// The identifier names both the study and the series UID, while the series number (0020,0011)
// serves only the job's text. A row that lacks any required element is not moved at all.
const MoveLevel SeriesLevel{"SERIES",
                            {{0x0010, 0x0010},
                             {0x0010, 0x0030},
                             {0x0010, 0x0020},
                             {0x0020, 0x000D},
                             {0x0008, 0x0060},
                             {0x0008, 0x0020},
                             {0x0020, 0x000E},
                             {0x0020, 0x0011},
                             {0x9913, 0x1033}},
                            {{0x0010, 0x0010}, {0x0010, 0x0030}, {0x0010, 0x0020}, {0x0020, 0x000D}, {0x0020, 0x000E}},
                            {0x9913, 0x1033}};

using MoveValues = std::map<uint32_t, TQVString>;

// Group in the upper 16 bits, element in the lower: (0020,000D) gives 0x0020000D. The literal keys
// used to read MoveValues further down depend on this layout.
uint32_t keyOf(MoveTag tag)
{
    return (uint32_t(tag.Group) << 16) | tag.Element;
}

// The level's required texts of the row; false with the WARN line at the
// first one missing.
bool readRequired(IQVDataset& row, const MoveLevel& level, MoveValues& values)
{
    // An element that is present but empty passes; only a missing one fails. On failure values may
    // already be partly filled, so callers must drop it.
    for (MoveTag tag : level.Required) {
        std::unique_ptr<IQVDataElement> element = row.getElement(QVTagAddress(tag.Group, tag.Element, 0));
        if (!element) {
            QV_LOG(QV_LOG_WARN, "Tag not found in Dataset.");
            return false;
        }
        values[keyOf(tag)] = element->getString();
    }
    return true;
}

// An element the dataset cannot create is left out silently, and the identifier is sent without
// it.
void putText(IQVDataset& dataset, MoveTag tag, const TQVString& value)
{
    std::unique_ptr<IQVDataElement> element = dataset.createElement(QVTagAddress(tag.Group, tag.Element, 0));
    if (!element)
        return;
    element->setString(value);
    dataset.insertElement(element.get());
}

// Carries either the archive's internal id or the public keys, never both, and in each case the
// level. The values must come from readRequired for the same level.
std::unique_ptr<QVDicomDataset> identifierOf(const MoveLevel& level, MoveValues& values)
{
    auto dataset = std::make_unique<QVDicomDataset>();
    // In DICOM a private creator at (gggg,0010) reserves the elements 1000 to 10FF of its group.
    // The internal ids 1031 to 1033 in group 9913 lie in that block, so the creator has to be in
    // the dataset with them.
    if (UseInteralIDsForMove) {
        // The archive reads its private elements by their creator.
        if (DcmDataset* dcm = dataset->getDcmDataset())
            dcm->putAndInsertString(DcmTag(level.InternalId.Group, 0x0010, EVR_LO), QVDicomDataElement::PrivateCreator);
        putText(*dataset, level.InternalId, values[keyOf(level.InternalId)]);
    } else {
        for (MoveTag tag : level.PublicKeys)
            putText(*dataset, tag, values[keyOf(tag)]);
    }
    putText(*dataset, {0x0008, 0x0052}, level.Name);
    return dataset;
}

TItemData* dataOf(TElTreeItem* item)
{
    // The cast is unchecked: the trees given to this code must hold TItemData, or nothing, in
    // Data.
    return item != nullptr ? static_cast<TItemData*>(item->Data) : nullptr;
}

// Lets pending window events run, so the screen is brought up to date between the steps of a send.
// Handlers of other events can run inside this call.
void processMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Patient and study level: one job per distinct key among the children.
void moveChildren(TNewSeriesMove& dialog, TElTreeItem* item, const MoveLevel& level)
{
    // The ticked item's own row is not read; the keys come from the rows one level below. Three
    // studies with the same patient data therefore start one patient job, and a child with a
    // different patient ID starts a second.
    std::vector<TQVString> moved;
    for (int32_t i = 0; i < item->Count(); ++i) {
        TItemData* data = dataOf(item->Child(i));
        // An item without data or dataset ends the whole loop, whereas a row with a missing
        // element is only skipped. Jobs started for earlier children keep running in both cases.
        if (data == nullptr) {
            QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. Data Tag empty.");
            return;
        }
        IQVDataset* row = data->GetDataset();
        if (row == nullptr) {
            QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. No Dicom Dataset in Tag.");
            return;
        }
        MoveValues values;
        if (!readRequired(*row, level, values))
            continue;
        // The level is recognised by its address, so callers must pass the constants themselves,
        // not copies. For a patient the key is the plain joined text: "A^B", "19700101", "17" and
        // "M" give "A^B1970010117M".
        const TQVString key =
            &level == &PatientLevel
                ? values[0x00100010] + values[0x00100030] + values[0x00100020] + values[0x00100040]
                : values[0x0020000D];
        if (std::find(moved.begin(), moved.end(), key) != moved.end())
            continue;
        // Noted before the job is started, so a start that fails is not tried again for the next
        // child with the same key.
        moved.push_back(key);
        const TQVString studyText =
            &level == &PatientLevel
                ? TQVString("Alle Bilder.")
                : values[0x00080060] + " vom " +
                      FormatDicomDate(values[0x00080020]);
        std::unique_ptr<QVDicomDataset> identifier = identifierOf(level, values);
        dialog.StartMoveJob(*identifier, values[0x00100010], studyText);
    }
}

// The focused node row's port, read leniently.
int32_t portOf(TElTreeItem* row)
{
    // The node list has the AE title in column 0, the host in column 1 and the port in column 2.
    return QVAtoi(row->ColumnText(2));
}

// The ticked items a send takes, in tree order: a ticked patient (nothing
// below it is looked at), else each ticked study, else each ticked series
// of an unticked study (series true).
void forEachTopTicked(TElTree* tree, const std::function<void(TElTreeItem* item, bool series)>& take)
{
    for (int32_t p = 0; p < tree->Items().RootCount(); ++p) {
        TElTreeItem* patient = tree->Items().RootItem(p);
        // Skipping the levels below is what keeps a series from being sent twice when its patient
        // or study is ticked as well.
        if (patient->Checked()) {
            take(patient, false);
            continue;
        }
        for (int32_t s = 0; s < patient->Count(); ++s) {
            TElTreeItem* study = patient->Child(s);
            if (study->Checked()) {
                take(study, false);
                continue;
            }
            // Example: under an unticked patient, a ticked study with three series and an unticked
            // study with one ticked series lead to two calls, the study with series false and the
            // single series with true.
            for (int32_t r = 0; r < study->Count(); ++r) {
                if (study->Child(r)->Checked())
                    take(study->Child(r), true);
            }
        }
    }
}

} // namespace

// Shared by the folder export and the sending of local files: O'X! becomes O_X_. Slashes are left
// alone here; the export replaces them itself when it builds a folder name.
TQVString CleanSendPatientName(const TQVString& name)
{
    std::string text = name;
    for (char& c : text) {
        if (c == '\'' || c == '"' || c == '!' || c == '?')
            c = '_';
    }
    return text;
}

// The monitor of the active viewer window, or 0 when no viewer is active.
int32_t TNewSeriesMove::WorkingMonitor()
{
    TFORM_MAIN* viewer = ControllerActiveViewport();
    return viewer != nullptr ? ViewerWindowMonitor(viewer) : 0;
}

// Index 0 of TreeSelection means archive data, sent by move jobs; any other index means local
// files, sent by one store job. The node selection is saved first, so it is kept even when nothing
// is sent.
void TNewSeriesMove::btnSendClick()
{
    SaveNodeSelection();
    const int32_t monitor = WorkingMonitor();
    // Files of this machine are sent by name: with none ticked (or a folder
    // whose series are not read yet) a job would start for nobody and fail
    // with the store tool's exit code. The dialog stays for the choice.
    TQVString patientName;
    TQVString studyText;
    TQVString files;
    if (TreeSelection->currentIndex() != 0) {
        files = CollectCheckedFiles(patientName, studyText);
        // An image entry without an object still adds its line break, so a list made only of line
        // breaks counts as empty too.
        if (files.find_first_not_of('\n') == TQVString::npos) {
            QV_LOG(QV_LOG_INFO, "Send: nothing chosen, no job started");
            Application->MessageBox(NothingChosenText, "Senden", MB_OK | MB_ICONWARNING);
            return;
        }
    }
    // Decided before the monitor is shown and the dialog hidden, and for both sources: the
    // anonymised send takes over completely from here.
    if (cbEnhanced->isChecked()) {
        StartAnonymisedSend();
        return;
    }
    // Monitor shown, dialog hidden and events processed before the first job starts, so the user
    // sees the change at once even if setting up many jobs takes a while.
    ShowTransferMonitor(monitor);
    hide();
    processMessages();
    if (TreeSelection->currentIndex() == 0) {
        StartMoveJobs();
        return;
    }
    StartStoreJob(files, CleanSendPatientName(patientName), TQVString(), false, studyText);
}

void TNewSeriesMove::ShowTransferMonitor(int32_t monitor)
{
    if (frmMoveMonitor == nullptr)
        return;
    // Only a hidden monitor window is placed; one that is already open stays where the user has
    // put it.
    if (!frmMoveMonitor->isVisible())
        PlaceOnMonitorFrame(frmMoveMonitor, monitor);
    frmMoveMonitor->show();
}

// Returns one path per line in tree order. The name and the text are set by the first series that
// supplies them and then kept, so a selection across several patients carries the first one's
// name.
TQVString TNewSeriesMove::CollectCheckedFiles(TQVString& patientName, TQVString& studyText)
{
    TQVString files;
    forEachTopTicked(ElTree1, [&](TElTreeItem* item, bool series) {
        files += series ? GetSeriesFileList(item, patientName, studyText)
                        : CollectItemFiles(item, patientName, studyText);
    });
    return files;
}

// Descends until it meets a series, whatever the level it starts from. An item without data ends
// its branch with an empty text, and its siblings are still read.
TQVString TNewSeriesMove::CollectItemFiles(TElTreeItem* item, TQVString& patientName, TQVString& studyText)
{
    TItemData* data = dataOf(item);
    if (data == nullptr)
        return TQVString();
    if (data->IsSeries())
        return GetSeriesFileList(item, patientName, studyText);
    TQVString files;
    for (int32_t i = 0; i < item->Count(); ++i)
        files += CollectItemFiles(item->Child(i), patientName, studyText);
    return files;
}

TQVString TNewSeriesMove::GetSeriesFileList(TElTreeItem* item, TQVString& patientName, TQVString& studyText)
{
    TItemData* data = dataOf(item);
    if (data == nullptr)
        return TQVString();
    // Navigator series get their image list only when it is needed. The list is tested again
    // afterwards, because the query may bring nothing or may not be available.
    if (data->ImageItems.empty() && data->IsNavigatorItem() && TransferCalls.QuerySeriesImages)
        TransferCalls.QuerySeriesImages(data);
    if (data->ImageItems.empty())
        return TQVString();
    TQVString files;
    for (const TListItem* image : data->ImageItems) {
        if (image != nullptr)
            files += ImageFileOf(*image);
        // Added for a null image as well, which leaves an empty line; StartStoreJob passes over
        // such lines.
        files += "\n";
    }
    // A missing name is only logged. The files are still returned, and the next series gets a
    // chance to supply the name.
    if (patientName.empty()) {
        if (IQVDataset* row = data->GetDataset()) {
            if (std::unique_ptr<IQVDataElement> name = row->getElement(QVTagAddress(0x0010, 0x0010, 0)))
                patientName = name->getString();
            else
                QV_LOG(QV_LOG_WARN, "Tag not found in Dataset.");
        } else {
            QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. No Dicom Dataset in Tag.");
        }
    }
    if (studyText.empty())
        studyText = "C-Store";
    return files;
}

// False means that no job exists: no destination focused, no name reserved or the list not
// written. True means only that the handler was created, not that any file has arrived.
bool TNewSeriesMove::StartStoreJob(const TQVString& fileList, const TQVString& patientText,
                                   const TQVString& cleanupFolder, bool removeFolder, const TQVString& studyText)
{
    TElTreeItem* row = ElTree2->ItemFocused();
    if (row == nullptr) {
        QV_LOG(QV_LOG_ERROR, "No C-Store Destination selected.");
        return false;
    }
    int32_t number = 0;
    const TQVString dataset = NextMoveDatasetName(number);
    if (dataset.empty())
        return false;
    // The reserved dataset name only guards the number; the job's file is
    // the list beside it.
    const TQVString listFile = dataset + ".txt";
    std::string list;
    const std::string& lines = fileList;
    // Splits at line breaks; a last line without one runs to the end of the text. For "a\n\nb" the
    // pieces are "a", an empty one that is skipped, and "b", after which start is 5 and the loop
    // ends.
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        const std::string path = lines.substr(start, end - start);
        start = end + 1;
        if (path.empty())
            continue;
        // The store tool reads a command file: each path quoted; a quote in
        // a path cannot be written there.
        if (path.find('"') != std::string::npos) {
            QV_LOG(QV_LOG_WARN, "File left out of the send, its path holds a double quote: " << path);
            continue;
        }
        list += "\"" + path + "\"\r\n";
    }
    std::string error;
    // Mode 0600 keeps the list, which names patient files, readable for its owner only.
    const bool written = MakePrivateFile(listFile, list, 0600, error);
    // Removed whether or not the list was written, so a failed start leaves no empty dataset file
    // behind.
    std::remove(static_cast<const std::string&>(dataset).c_str());
    if (!written) {
        QV_LOG(QV_LOG_ERROR, error);
        return false;
    }
    processMessages();
    // The table owns the handler from here on. The move destination stays empty because the files
    // go straight to the focused node, and the decoder is an empty function when the imaging
    // library offers no decoding.
    MoveJobTable[number] = std::make_unique<QVSingleMoveHandler>(
        row->ColumnText(1), portOf(row), row->ColumnText(0), "DEVODIR", TQVString(), listFile, number, patientText,
        studyText, removeFolder, cleanupFolder, QVToolCommand(), ImagingLibraryDecoder(ControllerImagingEntries()));
    return true;
}

void TNewSeriesMove::StartMoveJobs()
{
    // The series flag is not needed here, since StartMoveForItem asks the item's data for its
    // level.
    forEachTopTicked(ElTree1, [this](TElTreeItem* item, bool) { StartMoveForItem(item); });
}

void TNewSeriesMove::StartMoveForItem(TElTreeItem* item)
{
    TItemData* data = dataOf(item);
    if (data == nullptr)
        return;
    if (data->IsSeries())
        MoveSeries(item);
    else if (data->IsStudy())
        MoveStudy(item);
    else if (data->IsPatient())
        MovePatient(item);
}

void TNewSeriesMove::MovePatient(TElTreeItem* item)
{
    moveChildren(*this, item, PatientLevel);
}

void TNewSeriesMove::MoveStudy(TElTreeItem* item)
{
    moveChildren(*this, item, StudyLevel);
}

// Unlike the two levels above, this reads the ticked row itself, so every ticked series becomes a
// job of its own.
void TNewSeriesMove::MoveSeries(TElTreeItem* item)
{
    TItemData* data = dataOf(item);
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    if (row == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Invalid TreeItem. No Dicom Dataset in Tag.");
        return;
    }
    MoveValues values;
    if (!readRequired(*row, SeriesLevel, values))
        return;
    std::unique_ptr<QVDicomDataset> identifier = identifierOf(SeriesLevel, values);
    StartMoveJob(*identifier, values[0x00100010], "Serie Nr: " + values[0x00200011]);
}

// In a C-MOVE the request goes to the archive, which then sends the images to the destination. The
// focused node therefore supplies only its AE title, while host and port come from the archive's
// entry in the same list.
void TNewSeriesMove::StartMoveJob(IQVDataset& dataset, const TQVString& patientText, const TQVString& studyText)
{
    TElTreeItem* row = ElTree2->ItemFocused();
    if (row == nullptr) {
        QV_LOG(QV_LOG_ERROR, "No Move Destination selected.");
        return;
    }
    int32_t number = 0;
    const TQVString file = NextMoveDatasetName(number);
    if (file.empty())
        return;
    // A failed save is reported by exception; caught here, it costs only this job and the
    // remaining ticked items are still tried.
    try {
        dataset.saveFile(file);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Cannot write the move dataset " << file << ": " << e.what());
        return;
    }
    processMessages();
    const TQVString destination = row->ColumnText(0);
    DicomNodeAddress archive;
    if (!FindArchiveNode(ElTree2, archive)) {
        QV_LOG(QV_LOG_ERROR, "AET IODServer not found.");
        if (Application != nullptr)
            Application->MessageBox("AET IODServer nicht gefunden.", "", MB_OK);
        return;
    }
    MoveJobTable[number] = std::make_unique<QVSingleMoveHandler>(archive.Host, archive.Port, archive.AETitle, "DEVODIR",
                                                                 destination, file, number, patientText, studyText,
                                                                 false, TQVString());
}

// On failure the returned name is empty and jobNumber is left untouched, so callers must test the
// name before they use the number.
TQVString TNewSeriesMove::NextMoveDatasetName(int32_t& jobNumber)
{
    const TQVString name = NextWorkFileName(MoveDatasetCounter, "OMoveDataset", ".dcm", ".dcm.txt", true);
    if (name.empty())
        return name;
    jobNumber = MoveDatasetCounter;
    QV_LOG(QV_LOG_INFO, "Filename for Move Dataset: " << name);
    return name;
}
