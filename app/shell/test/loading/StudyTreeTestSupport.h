#pragma once
// Helpers of the tests of series fetches and presentation states: a
// navigation tree of patient, study and series items with their records and
// rows, the fake archive server, and small generated mammography files.

#include "ImageReadingSupport.h"
#include "SeriesTestSupport.h"

#include "TElTree.h"
#include "TItemData.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <memory>
#include <string>
#include <vector>

namespace studytree {

// The header values of a generated mammogram; empty values are left out.
struct MammoHeader
{
    std::string view{};               // (0018,5101)
    std::string laterality{};         // (0020,0060)
    std::string imageLaterality{};    // (0020,0062)
    std::string orientation{};        // (0020,0020)
    std::string protocol{};           // (0018,1030)
    std::string seriesDescription{};  // (0008,103E)
    std::string studyDescription{};   // (0008,1030)
    std::string processing{};         // (0018,1400)
    std::string contentTime{};        // (0008,0033)
    std::string acquisitionTime{};    // (0008,0032)
    std::string comments{};           // (0020,4000)
    int32_t size = 16;              // rows and columns of 16-bit pixels
};

// Writes a mammogram with the header values; returns the file's size.
inline size_t WriteMammo(const std::string& path, const MammoHeader& h)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_DigitalMammographyXRayImageStorageForPresentation);
    d->putAndInsertString(DCM_SOPInstanceUID, "2.25.4242.1");
    d->putAndInsertString(DCM_StudyInstanceUID, "2.25.4242");
    d->putAndInsertString(DCM_SeriesInstanceUID, "2.25.4242.7");
    d->putAndInsertString(DCM_Modality, "MG");
    d->putAndInsertString(DCM_PatientName, "Mammo^Test");
    const std::pair<DcmTagKey, const std::string*> texts[] = {
        {DCM_ViewPosition, &h.view},
        {DCM_Laterality, &h.laterality},
        {DCM_ImageLaterality, &h.imageLaterality},
        {DCM_PatientOrientation, &h.orientation},
        {DCM_ProtocolName, &h.protocol},
        {DCM_SeriesDescription, &h.seriesDescription},
        {DCM_StudyDescription, &h.studyDescription},
        {DCM_AcquisitionDeviceProcessingDescription, &h.processing},
        {DCM_ContentTime, &h.contentTime},
        {DCM_AcquisitionTime, &h.acquisitionTime},
        {DCM_ImageComments, &h.comments},
    };
    for (const auto& [key, value] : texts)
        if (!value->empty())
            d->putAndInsertString(key, value->c_str());
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(h.size));
    d->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(h.size));
    d->putAndInsertUint16(DCM_BitsAllocated, 16);
    d->putAndInsertUint16(DCM_BitsStored, 12);
    d->putAndInsertUint16(DCM_HighBit, 11);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    std::vector<Uint16> pixels(static_cast<size_t>(h.size) * static_cast<size_t>(h.size), 7);
    d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
    return devodirtest::readFile(path).size();
}

// A block holding the bytes (the whole of them, or their first `limit`).
inline HGLOBAL BlockOf(const std::string& bytes, size_t limit = 0)
{
    const size_t size = limit == 0 ? bytes.size() : std::min(limit, bytes.size());
    HGLOBAL block = GlobalAlloc(GHND, size);
    std::memcpy(GlobalLock(block), bytes.data(), size);
    GlobalUnlock(block);
    return block;
}

// A controller form over its own store with the real imaging library, the
// fake archive "Default" and a navigation tree whose records and rows the
// fixture owns.
class StudyTreeForm : public readingtest::ReadingForm
{
protected:
    StudyTreeForm()
        : savedReplace(ReplaceMammoSeriesDescription), savedCheck(CheckMammoEnlargement),
          savedDump(CheckMammoEnlargementDump), savedKeywords(MagnificationKeywords)
    {
        useRealLibrary();
        form->Loader->ArchiveWaitLimitMs = 5000;
        // Series of these tests list their images from the item's cache;
        // nothing may reach a server's image query.
        form->Loader->Calls.QueryImages = [](IQVDataset*) {};
        form->Loader->Calls.SetSidePanelStudyMark = [](TItemData*, uint8_t) {};
        ReplaceMammoSeriesDescription = false;
        CheckMammoEnlargement = false;
        CheckMammoEnlargementDump = false;
        MagnificationKeywords = BuiltInMagnificationKeywords();
    }
    ~StudyTreeForm() override
    {
        ReplaceMammoSeriesDescription = savedReplace;
        CheckMammoEnlargement = savedCheck;
        CheckMammoEnlargementDump = savedDump;
        MagnificationKeywords = savedKeywords;
    }

    // A row dataset of the fixture's with the texts (group, element, value).
    IQVDataset* newRow()
    {
        rows.push_back(std::make_unique<QVDicomDataset>());
        return rows.back().get();
    }

    TItemData* newRecord(TElTreeItem* item, IQVDataset* row, bool navigator)
    {
        records.push_back(std::make_unique<TItemData>(row));
        TItemData* data = records.back().get();
        data->SetNavigatorItem(navigator ? 1 : 0);
        data->SetServerName("Default");
        item->Data = data;
        return data;
    }

    TElTreeItem* addPatient()
    {
        TElTreeItem* item = tree.Items().AddChild(nullptr, "Patient");
        newRecord(item, newRow(), true)->SetPatient(1);
        return item;
    }

    TElTreeItem* addStudy(TElTreeItem* patient, const std::string& studyUid = "2.25.4242", bool navigator = true)
    {
        TElTreeItem* item = tree.Items().AddChild(patient, "Study");
        IQVDataset* row = newRow();
        seriestest::putText(*row, 0x0020, 0x000D, studyUid);
        newRecord(item, row, navigator)->SetStudy(1);
        return item;
    }

    // A series item whose image list holds one row per file reference.
    TElTreeItem* addSeries(TElTreeItem* study, const std::vector<std::string>& references,
                           const std::string& modality = "MG", const std::string& caption = "Series")
    {
        TElTreeItem* item = tree.Items().AddChild(study, caption);
        item->SetShowCheckBox(true);
        item->SetChecked(true);
        TItemData* data = newRecord(item, newRow(), dataOf(study)->IsNavigatorItem() != 0);
        data->SetSeries(1);
        data->SetModality(modality);
        for (size_t k = 0; k < references.size(); ++k) {
            seriestest::Row row;
            row.instance = std::to_string(k + 1);
            row.file = references[k];
            seriestest::AddCachedRow(*data, row);
        }
        return item;
    }

    static TItemData* dataOf(TElTreeItem* item) { return static_cast<TItemData*>(item->Data); }
    static IQVDataset* rowOf(TElTreeItem* item) { return dataOf(item)->GetDataset(); }
    static bool has(TElTreeItem* item, uint16_t group, uint16_t element)
    {
        return rowOf(item)->getElement(QVTagAddress(group, element, 0)) != nullptr;
    }
    static std::string text(TElTreeItem* item, uint16_t group, uint16_t element)
    {
        return imagereading::DatasetText(rowOf(item), group, element);
    }

    // An answer of the fake archive for the request.
    void answer(const std::string& request, HGLOBAL block) { archive.data.answers[request] = block; }

    bool savedReplace;
    bool savedCheck;
    bool savedDump;
    std::vector<TQVString> savedKeywords;
    std::vector<std::unique_ptr<IQVDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> records;
    readingtest::FakeArchive archive;
    TElTree tree;
};

} // namespace studytree
