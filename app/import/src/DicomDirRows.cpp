#include "DicomDirRows.h"

#include "DicomTextsToUtf8.h"
#include "ImportFolderEntries.h"
#include "OutputDebugString.h"
#include "QVLog.h"
#include "StableSort.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcstack.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The whole text of an element of the record (all values joined by "\"),
// empty when it is missing.
TQVString Value(DcmItem& record, const DcmTagKey& tag)
{
    OFString text;
    if (record.findAndGetOFStringArray(tag, text, OFFalse).bad())
        return TQVString();
    return TQVString(text.c_str(), text.size());
}

struct RowTexts
{
    TQVString patientName, patientId, birthDate, sex;
    TQVString studyColumn, studyDescription;
    TQVString modality, seriesNumber, seriesUid, seriesDescription;

    void clearPatient()
    {
        patientName.clear();
        patientId.clear();
        birthDate.clear();
        sex.clear();
        clearStudy();
    }
    void clearStudy()
    {
        studyColumn.clear();
        studyDescription.clear();
        clearSeries();
    }
    void clearSeries()
    {
        modality.clear();
        seriesNumber.clear();
        seriesUid.clear();
        seriesDescription.clear();
    }
};

// Converts the record's texts to UTF-8 from its own Specific Character Set,
// else from the DICOMDIR's; without either they are ASCII and stay. What
// cannot be converted is shown as far as it can be (logged).
void RecordToUtf8(DcmItem& record, const OFString& directoryCharset)
{
    const DicomTextsConverted done = ItemTextsToUtf8(record, directoryCharset);
    if (done.InPart > 0)
        QV_LOG(QV_LOG_WARN, "DICOMDIR record in \"" << done.CharacterSet << "\": " << done.InPart
                                                    << " text(s) converted to UTF-8 only in part");
}

void Trace(const TQVString& text)
{
    OutputDebugStringA((text + "\n").c_str());
}

// The records of the file linked by their offsets, as a medium's reader
// follows them: the first record of the root, and of each record the next
// one of its level and the first one of the level below it. An offset that
// names no record (past the end, into the preamble, into a record, at the
// sequence) ends its level, and makes the file damaged.
class RecordLinks
{
public:
    explicit RecordLinks(DcmDataset& dataset)
    {
        DcmSequenceOfItems* records = nullptr;
        if (dataset.findAndGetSequence(DCM_DirectoryRecordSequence, records).bad() || records == nullptr)
            return;
        // Item by item from the one before: getItem(i) walks the list from
        // its start, which would make tens of thousands of records quadratic.
        for (DcmObject* item = records->nextInContainer(nullptr); item != nullptr;
             item = records->nextInContainer(item))
            if (auto* record = dynamic_cast<DcmDirectoryRecord*>(item))
                m_byOffset.emplace(record->getFileOffset(), record);
        m_first = find(dataset, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity);
        m_rootDangling = m_first == nullptr && dangling(dataset, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity);
    }

    DcmItem* first() const { return m_first; }
    DcmItem* next(DcmItem& record) const { return find(record, DCM_OffsetOfTheNextDirectoryRecord); }
    DcmItem* lower(DcmItem& record) const
    {
        return find(record, DCM_OffsetOfReferencedLowerLevelDirectoryEntity);
    }

    // Whether the records reached from the root form a tree no deeper than
    // MaxDicomDirDepth whose offsets all name records: walked with a stack
    // of its own, each level's first record with its depth.
    bool IsTree() const
    {
        if (m_rootDangling)
            return false;
        std::unordered_set<const DcmItem*> seen;
        std::vector<std::pair<DcmItem*, int32_t>> levels;
        if (m_first != nullptr)
            levels.emplace_back(m_first, 1);
        while (!levels.empty()) {
            const auto [first, depth] = levels.back();
            levels.pop_back();
            if (depth > MaxDicomDirDepth)
                return false;
            for (DcmItem* record = first; record != nullptr; record = next(*record)) {
                if (!seen.insert(record).second)
                    return false;
                if (DcmItem* below = lower(*record))
                    levels.emplace_back(below, depth + 1);
                else if (dangling(*record, DCM_OffsetOfReferencedLowerLevelDirectoryEntity))
                    return false;
                if (next(*record) == nullptr && dangling(*record, DCM_OffsetOfTheNextDirectoryRecord))
                    return false;
            }
        }
        return true;
    }

private:
    // Whether the item's offset is set and names no record.
    bool dangling(DcmItem& item, const DcmTagKey& tag) const
    {
        Uint32 offset = 0;
        return item.findAndGetUint32(tag, offset).good() && offset != 0 && m_byOffset.count(offset) == 0;
    }
    DcmItem* find(DcmItem& item, const DcmTagKey& tag) const
    {
        Uint32 offset = 0;
        if (item.findAndGetUint32(tag, offset).bad() || offset == 0)
            return nullptr;
        const auto found = m_byOffset.find(offset);
        return found != m_byOffset.end() ? found->second : nullptr;
    }

    std::unordered_map<Uint32, DcmItem*> m_byOffset;
    DcmItem* m_first = nullptr;
    bool m_rootDangling = false;
};

// The record's type as DirectoryRecordType names it.
bool IsType(DcmItem& record, const char* type)
{
    OFString text;
    return record.findAndGetOFString(DCM_DirectoryRecordType, text).good() && text == type;
}

// Drops every value whose length says it is longer than the whole file:
// DCMTK keeps a value past the end of a damaged file with its declared
// length and makes room for all of it once the value is read (an index of
// 11 KB declaring a patient ID of 900 MB took 2.7 GB and over a minute).
// The rest of such a record stays. Returns how many were dropped.
size_t DropValuesLongerThan(DcmDataset& dataset, uintmax_t fileSize)
{
    std::vector<std::pair<DcmItem*, DcmTagKey>> damaged;
    DcmStack stack;
    while (dataset.nextObject(stack, OFTrue).good()) {
        DcmObject* object = stack.top();
        const Uint32 length = object->getLengthField();
        if (!object->isLeaf() || length == DCM_UndefinedLength || length <= fileSize || stack.card() < 2)
            continue;
        if (auto* item = dynamic_cast<DcmItem*>(stack.elem(1)))
            damaged.emplace_back(item, object->getTag());
    }
    for (const auto& [item, tag] : damaged)
        item->findAndDeleteElement(tag, OFFalse, OFFalse);
    return damaged.size();
}

} // namespace

int32_t ReadDicomDirRows(const TQVString& path, const TQVString& folder,
                         const std::function<void(const TQVString& caption, ScanRowColumns& columns)>& row)
{
    if (!std::ifstream(path, std::ios::binary))
        return -1;
    DcmFileFormat file;
    OFCondition status;
    try {
        status = file.loadFile(OFFilename(path.c_str()));
    } catch (const std::exception& e) {
        // DCMTK's checks of some damaged values throw (std::out_of_range
        // from a record type cut short); such a file is damaged, not a
        // reason to end the program.
        QV_LOG(QV_LOG_ERROR, "DICOMDIR " << path << " damaged: " << e.what());
        return DicomDirDamaged;
    }
    // What was read before a damage still offers its records.
    if (status.bad())
        QV_LOG(QV_LOG_WARN, "DICOMDIR " << path << " not read: " << status.text());
    DcmDataset* dataset = file.getDataset();
    if (dataset == nullptr)
        return 0;
    std::error_code sizeError;
    const uintmax_t fileSize = std::filesystem::file_size(path.c_str(), sizeError);
    if (!sizeError)
        if (const size_t dropped = DropValuesLongerThan(*dataset, fileSize); dropped > 0)
            QV_LOG(QV_LOG_WARN, "DICOMDIR " << path << " damaged: " << dropped
                                            << " values longer than the file left out");

    const RecordLinks links(*dataset);
    if (!links.IsTree()) {
        QV_LOG(QV_LOG_ERROR, "DICOMDIR " << path << " damaged: its records loop, nest deeper than "
                                         << MaxDicomDirDepth << " levels or name offsets where no record is");
        return DicomDirDamaged;
    }
    OFString directoryCharset;
    dataset->findAndGetOFStringArray(DCM_SpecificCharacterSet, directoryCharset);

    const TQVString base = FolderWithoutSeparator(folder);
    RowTexts texts;
    FolderNameCache names;
    // The medium's files only: no pipe or device, no link leading out of it.
    MediumFiles medium(base);
    int32_t found = 0;
    for (DcmItem* patient = links.first(); patient != nullptr; patient = links.next(*patient)) {
        // Every record starts its level afresh: nothing of a record before
        // it on that level reaches the rows below it.
        texts.clearPatient();
        RecordToUtf8(*patient, directoryCharset);
        if (IsType(*patient, "PATIENT")) {
            texts.patientName = Value(*patient, DCM_PatientName);
            texts.patientId = Value(*patient, DCM_PatientID);
            texts.birthDate = Value(*patient, DCM_PatientBirthDate);
            texts.sex = Value(*patient, DCM_PatientSex);
            Trace(texts.patientName);
        }
        for (DcmItem* study = links.lower(*patient); study != nullptr; study = links.next(*study)) {
            texts.clearStudy();
            RecordToUtf8(*study, directoryCharset);
            if (IsType(*study, "STUDY")) {
                // The study date with the study's UID, so that studies of one
                // patient on one day stay apart.
                texts.studyColumn = DayMonthYear(Value(*study, DCM_StudyDate)) + "§"
                                    + Value(*study, DCM_StudyInstanceUID);
                texts.studyDescription = Value(*study, DCM_StudyDescription);
                Trace(texts.studyColumn);
            }
            for (DcmItem* series = links.lower(*study); series != nullptr; series = links.next(*series)) {
                texts.clearSeries();
                RecordToUtf8(*series, directoryCharset);
                if (IsType(*series, "SERIES")) {
                    texts.modality = Value(*series, DCM_Modality);
                    texts.seriesNumber = Value(*series, DCM_SeriesNumber);
                    texts.seriesUid = Value(*series, DCM_SeriesInstanceUID);
                    texts.seriesDescription = Value(*series, DCM_SeriesDescription);
                    Trace(texts.seriesNumber + " " + texts.seriesUid + " " + texts.seriesDescription);
                }
                for (DcmItem* image = links.lower(*series); image != nullptr; image = links.next(*image)) {
                    // Presentation states, reports and the like are no images.
                    if (!IsType(*image, "IMAGE"))
                        continue;
                    RecordToUtf8(*image, directoryCharset);
                    ScanRowColumns columns;
                    columns[ScanColumn::PatientId] = texts.patientId;
                    columns[ScanColumn::StudyDate] = texts.studyColumn;
                    columns[ScanColumn::SeriesNumber] = texts.seriesNumber;
                    columns[ScanColumn::InstanceNumber] = Value(*image, DCM_InstanceNumber);
                    columns[ScanColumn::File] =
                        ResolveIndexPath(base, Value(*image, DCM_ReferencedFileID), &names);
                    columns[ScanColumn::BirthDate] = texts.birthDate;
                    columns[ScanColumn::Modality] = texts.modality;
                    columns[ScanColumn::Sex] = texts.sex;
                    columns[ScanColumn::StudyDescription] = texts.studyDescription;
                    columns[ScanColumn::SopInstanceUid] = Value(*image, DCM_ReferencedSOPInstanceUIDInFile);
                    columns[ScanColumn::SeriesDescription] = texts.seriesDescription;
                    if (columns[ScanColumn::SeriesDescription].empty())
                        columns[ScanColumn::SeriesDescription] = columns[ScanColumn::SeriesNumber];
                    if (columns[ScanColumn::SeriesDescription].empty())
                        columns[ScanColumn::SeriesDescription] = texts.seriesUid;
                    columns[ScanColumn::Scout] = "0";
                    columns[ScanColumn::SeriesUid] = texts.seriesUid;
                    Trace(columns[ScanColumn::InstanceNumber]);
                    if (!medium.Admits(columns[ScanColumn::File]))
                        continue;
                    ++found;
                    row(texts.patientName, columns);
                }
            }
        }
    }
    medium.LogLeftOut("DICOMDIR " + path);
    return found;
}

DicomDirItems ReadDicomDirItems(const TQVString& path, const TQVString& folder)
{
    DicomDirItems items;
    std::vector<std::unique_ptr<TListItem>> made;
    items.result = ReadDicomDirRows(path, folder, [&](const TQVString& caption, ScanRowColumns& columns) {
        auto item = std::make_unique<TListItem>();
        item->Caption = caption;
        item->SubItems.assign(std::make_move_iterator(columns.begin()), std::make_move_iterator(columns.end()));
        items.fileOrder.push_back(item.get());
        made.push_back(std::move(item));
    });
    // The order SortScanList gives, found here rather than in the list: the
    // comparisons of tens of thousands of rows take longer than a window may
    // keep its user waiting.
    std::vector<TListItem*> order(items.fileOrder);
    vcl::StableSortByCompare<TListItem*>(
        order, [](TListItem* const& a, TListItem* const& b) { return CompareScanItems(a, b, 0); });
    // The items change owner in the sorted order (nothing can throw
    // between the release and the new owners: the room is reserved).
    items.sorted.reserve(order.size());
    for (std::unique_ptr<TListItem>& item : made)
        (void)item.release();
    for (TListItem* item : order)
        items.sorted.emplace_back(item);
    return items;
}
