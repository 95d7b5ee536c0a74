#pragma once
// What a row of any study tree carries besides its dataset. Every tree in
// the program (navigator, side panels, media, worklist, send dialog) uses
// this one record, so a row can move between them without conversion.
//
// Ownership: the tree item owns its record, and the trees' item-deletion
// handlers delete the row dataset first and the record after it; the record
// never deletes its row dataset itself. The record owns the entries of
// ImageItems together with the dataset in each entry's Data, every dataset in
// HangingDatasets and in PresentationStates.

#include "TElTreeBlocks.h"
#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

class IQVDataset;
class SharedEntryColumns;
class TListItem;

class TItemData
{
public:
    explicit TItemData(IQVDataset* row);
    ~TItemData();
    TItemData(const TItemData&) = delete;
    TItemData& operator=(const TItemData&) = delete;
    // Records come from the blocks the tree items are made in: an
    // archive-size tree emptied and filled again takes its records
    // from one place in memory, beside the items of their rows, instead of
    // from the heap's scattered small pieces.
    static void* operator new(std::size_t size);
    static void operator delete(void* record, std::size_t size);

    // The series' image list entries; each entry's Data is an IQVDataset
    // (the image row) owned with the entry, or null for an entry that keeps
    // its values in its columns (KeepValuesInColumns, SeriesImageRow.h).
    std::list<TListItem*> ImageItems;
    // The hanging-protocol datasets matched for the study.
    std::list<IQVDataset*> HangingDatasets;
    // Index in HangingDatasets of the next hanging to apply.
    int32_t NextHanging = 0;
    // Set once a rule of the hanging protocol has placed this series, so the
    // fallback placement leaves it alone.
    uint8_t HangingMatched = 0;
    // Set by the per-monitor placement of the hanging protocols.
    uint8_t HangingPlaced = 0;
    // The presentation-state datasets of a PR series item.
    std::list<IQVDataset*> PresentationStates;

    // Deletes every entry of ImageItems together with its Data dataset.
    void ClearImageItems();
    // Takes the entry at `at` out of ImageItems and hands it to the caller,
    // who deletes it; the entries' watches see it.
    TListItem* TakeImageItem(std::list<TListItem*>::iterator at);

    // Tells a loop over ImageItems that lets the windows' messages run
    // between its turns whether the entries it walks are still there: a
    // handler that ran meanwhile may have cleared the list, taken an entry
    // out or deleted the record. Entries added at the end leave it holding.
    class ImageItemsWatch
    {
    public:
        bool Holds() const
        {
            const std::shared_ptr<uint32_t> takings = m_takings.lock();
            return takings && *takings == m_seen;
        }

    private:
        friend class TItemData;
        ImageItemsWatch(const std::shared_ptr<uint32_t>& takings) : m_takings(takings), m_seen(*takings) {}
        std::weak_ptr<uint32_t> m_takings;
        uint32_t m_seen;
    };
    ImageItemsWatch WatchImageItems();

    // Gives up the texts of an entry about to join ImageItems that the
    // series' entries share (SharedEntryColumns): thousands of files of one
    // series repeat the same patient, study and series texts.
    void ShareImageColumns(TListItem& entry);
    // The texts the entries share, for reading them; null before any entry
    // shared.
    const SharedEntryColumns* SharedImageColumns() const { return m_sharedImageColumns.get(); }

    // Row dataset (not owned; see the file comment). Setting it forgets the
    // study order values kept from the former row.
    IQVDataset* GetDataset() const { return m_dataset; }
    void SetDataset(IQVDataset* dataset)
    {
        m_dataset = dataset;
        ++m_rowGeneration;
        m_studyOrder.clear();
    }
    // Counts the rows set with SetDataset: values read from the row and kept
    // beside the record (the patient index's keys) stand for it while the
    // count is the same.
    uint32_t RowGeneration() const { return m_rowGeneration; }

    // A study's order values (its date and time as the trees order them and
    // as the row holds them, and the row's modality), packed by the study
    // trees (StudyTreeOrdering.cpp) from the row and kept: sorting an
    // archive-size tree would otherwise read two studies' rows in every
    // comparison, long after the rows have left the caches. Empty until
    // made. They stand for the row set last with SetDataset; the trees
    // never change a study row's date, time or modality in place.
    const std::string& StudyOrderValues() const { return m_studyOrder; }
    void SetStudyOrderValues(std::string values) { m_studyOrder = std::move(values); }

    // Kind and state flags.
    uint8_t IsPatient() const { return m_patient; }
    void SetPatient(uint8_t v) { m_patient = v; }
    uint8_t IsStudy() const { return m_study; }
    void SetStudy(uint8_t v) { m_study = v; }
    uint8_t IsSeries() const { return m_series; }
    void SetSeries(uint8_t v) { m_series = v; }
    uint8_t IsMammo() const { return m_mammo; }
    void SetMammo(uint8_t v) { m_mammo = v; }
    uint8_t HasImageRange() const { return m_imageRange; }
    void SetHasImageRange(uint8_t v) { m_imageRange = v; }
    void SetStudyMark(uint8_t v) { m_studyMark = v; }
    uint8_t IsReport() const { return m_report; }
    void SetReport(uint8_t v) { m_report = v; }
    uint8_t IsNavigatorItem() const { return m_navigatorItem; }
    void SetNavigatorItem(uint8_t v) { m_navigatorItem = v; }
    uint8_t IsLoaded() const { return m_loaded; }
    void SetLoaded(uint8_t v) { m_loaded = v; }
    uint8_t IsThumbnailRequested() const { return m_thumbnailRequested; }
    void SetThumbnailRequested(uint8_t v) { m_thumbnailRequested = v; }
    uint8_t IsEmpty() const { return m_empty; }
    void SetEmpty(uint8_t v) { m_empty = v; }
    uint8_t IsPriorStudy() const { return m_priorStudy; }
    void SetPriorStudy(uint8_t v) { m_priorStudy = v; }
    uint8_t IsSR() const { return m_sr; }
    void SetSR(uint8_t v) { m_sr = v; }
    uint8_t IsPR() const { return m_pr; }
    void SetPR(uint8_t v) { m_pr = v; }
    uint8_t IsRTDose() const { return m_rtDose; }
    void SetRTDose(uint8_t v) { m_rtDose = v; }
    uint8_t IsRTStruct() const { return m_rtStruct; }
    void SetRTStruct(uint8_t v) { m_rtStruct = v; }
    uint8_t IsRTPlan() const { return m_rtPlan; }
    void SetRTPlan(uint8_t v) { m_rtPlan = v; }
    uint8_t IsPDF() const { return m_pdf; }
    void SetPDF(uint8_t v) { m_pdf = v; }

    // Archive state of a study: 2 and 3 mean offline.
    bool IsOffline() const { return m_archiveStatus == 2 || m_archiveStatus == 3; }
    void SetArchiveStatus(int32_t v) { m_archiveStatus = v; }
    int32_t GetArchiveStatus() const { return m_archiveStatus; }
    uint8_t IsRequested() const { return m_requested; }
    void SetRequested(uint8_t v) { m_requested = v; }
    int32_t GetDiscNumber() const { return m_discNumber; }
    void SetDiscNumber(int32_t v) { m_discNumber = v; }
    int32_t GetDiscStatus() const { return m_discStatus; }
    void SetDiscStatus(int32_t v) { m_discStatus = v; }
    int32_t GetImageStart() const { return m_imageStart; }
    void SetImageStart(int32_t v) { m_imageStart = v; }
    int32_t GetImageTotal() const { return m_imageTotal; }
    void SetImageTotal(int32_t v) { m_imageTotal = v; }

    // Image total minus image start.
    int32_t GetImageRemainder() const;
    // The count shown for a series: the image start for the leading image
    // range (scout part), otherwise the images after it.
    int32_t GetImageCount() const;

    // Texts.
    TQVString GetThumbnailPath() const { return text(ThumbnailPathText); }
    void SetThumbnailPath(const TQVString& v) { setText(ThumbnailPathText, v); }
    TQVString GetServerName() const { return text(ServerNameText); }
    void SetServerName(const TQVString& v) { setText(ServerNameText, v); }
    TQVString GetModality() const { return text(ModalityText); }
    void SetModality(const TQVString& v) { setText(ModalityText, v); }
    TQVString GetDeviceName() const { return text(DeviceNameText); }
    void SetDeviceName(const TQVString& v) { setText(DeviceNameText, v); }
    TQVString GetPatientText() const { return text(PatientTextText); }
    void SetPatientText(const TQVString& v) { setText(PatientTextText, v); }
    TQVString GetReportText() const { return text(ReportTextText); }
    void SetReportText(const TQVString& v) { setText(ReportTextText, v); }
    TQVString GetReportFormat() const { return text(ReportFormatText); }
    void SetReportFormat(const TQVString& v) { setText(ReportFormatText, v); }
    TQVString GetReportDate() const { return text(ReportDateText); }
    void SetReportDate(const TQVString& v) { setText(ReportDateText, v); }
    TQVString GetSeriesNumber() const { return text(SeriesNumberText); }
    void SetSeriesNumber(const TQVString& v) { setText(SeriesNumberText, v); }
    TQVString GetStudyTime() const { return text(StudyTimeText); }
    void SetStudyTime(const TQVString& v) { setText(StudyTimeText, v); }
    TQVString GetStudyDate() const { return text(StudyDateText); }
    void SetStudyDate(const TQVString& v) { setText(StudyDateText, v); }
    TQVString GetAccessionNumber() const { return text(AccessionNumberText); }
    void SetAccessionNumber(const TQVString& v) { setText(AccessionNumberText, v); }
    TQVString GetStudyDescription() const { return text(StudyDescriptionText); }
    void SetStudyDescription(const TQVString& v) { setText(StudyDescriptionText, v); }
    TQVString GetSeriesDescription() const { return text(SeriesDescriptionText); }
    void SetSeriesDescription(const TQVString& v) { setText(SeriesDescriptionText, v); }

private:
    enum TextField : uint8_t {
        ThumbnailPathText,
        ServerNameText,
        ModalityText,
        DeviceNameText,
        PatientTextText,
        ReportTextText,
        ReportFormatText,
        ReportDateText,
        SeriesNumberText,
        StudyTimeText,
        StudyDateText,
        AccessionNumberText,
        StudyDescriptionText,
        SeriesDescriptionText,
        TextFieldCount
    };
    TQVString text(TextField field) const;
    void setText(TextField field, const TQVString& value);

    IQVDataset* m_dataset = nullptr;
    uint32_t m_rowGeneration = 0;

    uint8_t m_patient = 0;
    uint8_t m_study = 0;
    uint8_t m_series = 0;
    uint8_t m_mammo = 0;
    uint8_t m_imageRange = 0;
    uint8_t m_studyMark = 0;
    uint8_t m_report = 0;
    uint8_t m_navigatorItem = 0;
    uint8_t m_loaded = 0;
    uint8_t m_thumbnailRequested = 0;
    uint8_t m_empty = 0;
    uint8_t m_priorStudy = 0;
    uint8_t m_sr = 0;
    uint8_t m_pr = 0;
    uint8_t m_rtDose = 0;
    uint8_t m_rtStruct = 0;
    uint8_t m_rtPlan = 0;
    uint8_t m_pdf = 0;

    std::string m_studyOrder;

    int32_t m_archiveStatus = 0;
    uint8_t m_requested = 0;
    int32_t m_discNumber = 0;
    int32_t m_discStatus = 0;
    int32_t m_imageStart = 0;
    int32_t m_imageTotal = 0;

    // The texts that are set (not empty), each as its field, its length and
    // its bytes (empty while all are empty): a record sets only a few, mostly
    // short, and an archive-size tree holds tens of thousands of records.
    // Longer ones lie in the tree items' blocks, with the record.
    std::basic_string<char, std::char_traits<char>, TElTreeBlockAllocator<char>> m_texts;

    // Entries taken out of ImageItems and clearings, counted for the
    // watches; made with the first watch and gone with the record.
    std::shared_ptr<uint32_t> m_imageItemTakings;
    // The texts the entries of ImageItems share; made with the first entry
    // that shares them.
    std::unique_ptr<SharedEntryColumns> m_sharedImageColumns;
};
