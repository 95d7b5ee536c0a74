// Result rows into study trees: one row is one series of a study of a
// patient; the items that already stand for them are reused, the missing
// ones are made.

#include "AttachedImageNames.h"
#include "IQVDataset.h"
#include "LayoutMetrics.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SeriesImageRow.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "TElTree.h"
#include "TInsertOptions.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNavigationForm.h"

#include <memory>
#include <string_view>

namespace {

constexpr int32_t PatientRowHeight = 30;
constexpr const char* PdfSopClass = "1.2.840.10008.5.1.4.1.1.104.1";

bool ContainsMammoWord(const TQVString& upperText)
{
    for (const TQVString& word : MammographyKeywords) {
        if (!word.empty() && upperText.find(word) != TQVString::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TQVString TNEWDATAFORM::RemoveDoubleBlanks(const TQVString& text)
{
    TQVString result = text;
    size_t at = 0;
    while ((at = result.find("  ")) != TQVString::npos) {
        result.erase(at, 1);
    }
    return result;
}

TElTreeItem* TNEWDATAFORM::CreatePatientItem(IQVDataset* row, TElTree* tree, TInsertOptions* options)
{
    if (tree == nullptr) {
        return nullptr;
    }
    const TQVString name = rowvalues::Text(row, 0x0010, 0x0010);
    const TQVString birthDate = rowvalues::Text(row, 0x0010, 0x0030);
    const TQVString patientId = rowvalues::Text(row, 0x0010, 0x0020);

    TQVString display = name;
    display.replaceAll("^", ",");
    display = RemoveDoubleBlanks(display);
    while (!display.empty() && display.back() == ',') {
        display.pop_back();
    }
    display.replaceAll(",", ", ");
    display = RemoveDoubleBlanks(display);

    // Built in place: a chain of + copies the growing caption at each step.
    const TQVString birth = FormatDicomDate(birthDate);
    TQVString caption;
    caption.reserve(display.size() + birth.size() + patientId.size() + 6);
    caption += display;
    caption += "  *";
    caption += birth;
    caption += "  (";
    caption += patientId;
    caption += ')';
    TElTreeItem* item = tree->Items().AddChild(nullptr, caption);

    auto record = std::make_unique<TItemData>(rowvalues::Copy(row).release());
    record->SetPatient(1);
    record->SetPatientText(display);
    record->SetNavigatorItem(studytree::IsNavigatorTree(NavigatorTreeCall, tree) ? 1 : 0);

    item->SetOwnerHeight(false);
    item->SetHeight(PatientRowHeight);
    item->Data = record.release();
    if (options != nullptr && options->ExpandPatient) {
        item->Expand(false);
    }
    // A patient's name that the shown navigation window would cut widens it.
    if (NavigationForm != nullptr && tree->isVisible() &&
        tree->CaptionWidth(item) > tree->viewport()->width())
        NavigationForm->FitWidthToCaptionsSoon();
    return item;
}

TElTreeItem* TNEWDATAFORM::CreateStudyItem(IQVDataset* row, TElTree* tree, TInsertOptions* options,
                                           TElTreeItem* patientItem)
{
    if (tree == nullptr || patientItem == nullptr) {
        return nullptr;
    }
    const TQVString modality = rowvalues::Text(row, 0x0008, 0x0060);
    const TQVString description = rowvalues::Text(row, 0x0008, 0x1030);
    const TQVString archive = rowvalues::Text(row, 0x9911, 0x10DD);

    bool mammo = false;
    if (MammoEnabled) {
        if (modality == "MG") {
            mammo = true;
        } else if (modality == "CR") {
            TQVString text = description;
            if (!text.empty()) {
                text = " (" + description + ")";
                text.replaceAll("_", " ");
                text = RemoveDoubleBlanks(text);
            }
            mammo = ContainsMammoWord(AnsiUpperCase(text));
        }
    }

    TElTreeItem* item = tree->Items().AddChild(patientItem, BlankItemCaption);
    auto record = std::make_unique<TItemData>(rowvalues::Copy(row).release());
    record->SetStudy(1);
    record->SetNavigatorItem(studytree::IsNavigatorTree(NavigatorTreeCall, tree) ? 1 : 0);
    record->SetMammo(mammo ? 1 : 0);
    record->SetArchiveStatus(QVAtoi(archive));

    item->SetOwnerHeight(false);
    item->SetHeight(NaviSeriesRowHeight);
    item->Data = record.release();
    if (options != nullptr && options->ExpandStudy) {
        item->Expand(true);
    }
    return item;
}

TElTreeItem* TNEWDATAFORM::CreateSeriesItem(IQVDataset* row, TElTree* tree, TInsertOptions* options,
                                            TElTreeItem* studyItem)
{
    if (rowvalues::Has(row, 0x9911, 0x10B2) && rowvalues::Int(row, 0x9911, 0x10B2) != 0) {
        return CreateImageRangeSeriesItem(row, tree, options, studyItem);
    }
    return CreatePlainSeriesItem(row, tree, options, studyItem);
}

namespace {

// Attaches the scan dialog's entry to the series record. The object file is
// preferred to a picture of it, so it replaces one; keeping both needs
// KeepDuplicates, and a picture already there is not added again. The record
// takes an attached entry over; an entry not attached stays the caller's.
// Answers whether the entry was attached.
bool AttachListEntry(TItemData& record, TInsertOptions& options)
{
    TListItem* entry = options.ListItem;
    if (entry->ListView() != nullptr) {
        // A list owns its entries; the record cannot own one as well.
        QV_LOG(QV_LOG_ERROR, "InsertSeriesRow: list entry still belongs to a list, not attached");
        return false;
    }
    const std::string lowerName = AttachedImageNames::LoweredName(ImageFileOf(*entry));
    const bool picture = lowerName.size() >= 4 && lowerName.substr(lowerName.size() - 4) == ".jpg";

    // The entry is held against the first attached entry it meets, found by
    // name: a series of thousands of images held entry by entry against all
    // before it would take minutes.
    AttachedImageNames ownNames;
    AttachedImageNames& names = options.AttachedNames != nullptr ? *options.AttachedNames : ownNames;
    const AttachedImageNames::Met met = names.First(record.ImageItems, lowerName, picture);
    bool duplicate = false;
    bool replaced = false;
    switch (met.How) {
    case AttachedImageNames::Meeting::Nothing:
        break;
    case AttachedImageNames::Meeting::SameName:
        (picture ? replaced : duplicate) = true;
        break;
    case AttachedImageNames::Meeting::AttachedIsLonger: {
        // The picture of this object is attached: the object takes its place.
        names.Removing(record.ImageItems, met.At);
        TListItem* attached = record.TakeImageItem(met.At);
        if (attached) {
            delete static_cast<IQVDataset*>(attached->Data);
            delete attached;
        }
        replaced = true;
        break;
    }
    case AttachedImageNames::Meeting::AttachedIsShorter:
        duplicate = true;
        break;
    }
    if (options.KeepDuplicates) {
        duplicate = false;
    }
    if (duplicate) {
        return false;
    }
    if (replaced && picture) {
        return false;
    }
    record.ShareImageColumns(*entry);
    if (replaced) {
        record.ImageItems.push_back(entry);
        names.Added(record.ImageItems);
        return true;
    }
    record.ImageItems.push_back(entry);
    names.Added(record.ImageItems);
    record.SetImageTotal(static_cast<int32_t>(record.ImageItems.size()));
    return true;
}

} // namespace

void TNEWDATAFORM::InsertSeriesRow(IQVDataset* row, TElTree* tree, TInsertOptions* options)
{
    if (row == nullptr || tree == nullptr) {
        LastInsertedSeriesItem = nullptr;
        QV_LOG(QV_LOG_ERROR, "InsertSeriesRow: no row or no tree");
        return;
    }
    const TQVString modality = rowvalues::Text(row, 0x0008, 0x0060);
    const TQVString upperModality = AnsiUpperCase(modality);
    const TQVString dicomDate = rowvalues::Text(row, 0x0008, 0x0020);
    const TQVString dicomTime = rowvalues::Text(row, 0x0008, 0x0030);
    const TQVString studyDate = FormatDicomDate(dicomDate);
    // A study without a time shows none, not "::".
    const bool timeless = dicomTime.find_first_not_of(' ') == TQVString::npos;
    const TQVString studyTime = timeless ? TQVString() : FormatDicomTime(dicomTime);
    const TQVString accession = rowvalues::Text(row, 0x0008, 0x0050);
    const TQVString studyDescription = rowvalues::Text(row, 0x0008, 0x1030);
    const int32_t imageTotal = rowvalues::Int(row, 0x9911, 0x10AD);
    const TQVString seriesDescription = rowvalues::Text(row, 0x0008, 0x103E);
    const TQVString seriesNumber = rowvalues::Text(row, 0x0020, 0x0011);
    const TQVString sopClass = rowvalues::Text(row, 0x9913, 0x10E9);

    // Kinds that are shown only when asked for. Such a row inserts nothing
    // and leaves the series inserted before it as the last one: a folder
    // whose report is read after its images opens the images.
    if (studytree::HiddenRowKind(upperModality, sopClass) != nullptr)
        return;
    LastInsertedSeriesItem = nullptr;
    const bool isSR = upperModality == "SR";
    const bool isPDF = sopClass == PdfSopClass;
    const bool isPR = upperModality == "PR";
    const bool isRTDose = upperModality == "RTDOSE";
    const bool isRTStruct = upperModality == "RTSTRUCT";
    const bool isRTPlan = upperModality == "RTPLAN";

    TElTreeItem* patientItem = FindPatientItem(row, tree, options);
    if (patientItem == nullptr) {
        patientItem = CreatePatientItem(row, tree, options);
    }
    if (patientItem == nullptr) {
        return;
    }

    TElTreeItem* studyItem = FindStudyItem(row, tree, options, patientItem);
    if (studyItem == nullptr) {
        studyItem = CreateStudyItem(row, tree, options, patientItem);
        if (TItemData* study = studytree::RecordOf(studyItem)) {
            study->SetAccessionNumber(accession);
            study->SetStudyDescription(studyDescription);
            study->SetStudyDate(studyDate);
            study->SetStudyTime(studyTime);
            study->SetModality(modality);
            // Kept while the row is at hand (its record's row is a copy of
            // it): sorting asks for them for every study.
            studytree::StudyOrderTexts orderTexts;
            (void)studytree::MakeStudyOrder(*study, dicomDate, dicomTime, modality, orderTexts);
        }
    }
    if (studyItem == nullptr) {
        return;
    }
    // "SR" says nothing about the study, so a study row made from a report
    // gets its modality from the first image series that turns up.
    if (TItemData* study = studytree::RecordOf(studyItem);
        study != nullptr && upperModality != "SR" && AnsiUpperCase(study->GetModality()) == "SR") {
        study->SetModality(modality);
    }

    TElTreeItem* seriesItem = FindSeriesItem(row, tree, options, studyItem);
    if (TItemData* series = studytree::RecordOf(seriesItem);
        series != nullptr && imageTotal > 0 && (options == nullptr || !options->AttachListItem)) {
        if (series->GetImageTotal() != imageTotal && series->GetImageStart() == 0) {
            series->SetImageTotal(imageTotal);
            seriesItem->RedrawItem(true);
            // The image list is built again when the series is opened next.
            series->ClearImageItems();
        }
    }

    const bool mammoRow =
        modality == "MG" || (modality == "CR" && ContainsMammoWord(AnsiUpperCase(studyDescription)));
    if (options != nullptr && mammoRow) {
        seriesItem = nullptr; // in the scan import each mammography row is a series of its own
    }

    if (seriesItem == nullptr) {
        seriesItem = CreateSeriesItem(row, tree, options, studyItem);
        if (TItemData* series = studytree::RecordOf(seriesItem)) {
            series->SetSeriesDescription(seriesDescription);
            series->SetSeriesNumber(seriesNumber);
            series->SetModality(modality);
        }
    }
    if (seriesItem == nullptr) {
        return;
    }
    if (TItemData* series = studytree::RecordOf(seriesItem)) {
        if (isSR) series->SetSR(1);
        if (isPDF) series->SetPDF(1);
        if (isPR) series->SetPR(1);
        if (isRTDose) series->SetRTDose(1);
        if (isRTStruct) series->SetRTStruct(1);
        if (isRTPlan) series->SetRTPlan(1);
        if (options != nullptr && options->AttachListItem && options->ListItem != nullptr) {
            if (AttachListEntry(*series, *options)) {
                options->ListItem = nullptr; // the record owns it now
            }
        }
    }
    LastInsertedSeriesItem = seriesItem;
}
