// Real DICOM files read into the store through the real imaging library; the
// header values are read again here with DCMTK.

#include "ReadingTestSupport.h"

#include "TItemData.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using readingtest::ReadingForm;

// The name becomes part of the test's name and so may hold only letters, digits and underscores;
// the file is looked up among pydicom's test files.
struct FileCase
{
    const char* name;
    const char* file;
};

// What DCMTK says about a file.
struct Expected
{
    // These defaults are what the loader must report when a file lacks the tag: one frame, slope
    // 1, intercept 0 and no spacing.
    int32_t rows = 0, columns = 0, frames = 1;
    float slope = 1.0f, intercept = 0.0f, spacing = 0.0f;
    std::string sop, study, photometric, transferSyntax;
    bool encapsulated = false;
};

// Reads the file a second time, independently of the loader, to get the values to compare with. A
// file that cannot be loaded is recorded as a test failure, but the function still returns.
Expected readWithDcmtk(const std::string& path)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.c_str()).good()) << path;
    DcmDataset* d = file.getDataset();
    Expected e;
    Uint16 value = 0;
    d->findAndGetUint16(DCM_Rows, value);
    e.rows = value;
    d->findAndGetUint16(DCM_Columns, value);
    e.columns = value;
    Sint32 frames = 0;
    // A missing or non-positive frame count leaves the default of 1.
    if (d->findAndGetSint32(DCM_NumberOfFrames, frames).good() && frames > 0)
        e.frames = frames;
    Float64 number = 0;
    // A slope of 0 would wipe out every pixel value, so it is treated like a missing one and stays
    // 1.
    if (d->findAndGetFloat64(DCM_RescaleSlope, number).good() && number != 0)
        e.slope = static_cast<float>(number);
    if (d->findAndGetFloat64(DCM_RescaleIntercept, number).good())
        e.intercept = static_cast<float>(number);
    // Pixel spacing has two values; index 0 picks the first, the distance between rows.
    if (d->findAndGetFloat64(DCM_PixelSpacing, number, 0).good())
        e.spacing = static_cast<float>(number);
    OFString text;
    d->findAndGetOFString(DCM_SOPInstanceUID, text);
    e.sop = text.c_str();
    d->findAndGetOFString(DCM_StudyInstanceUID, text);
    e.study = text.c_str();
    d->findAndGetOFString(DCM_PhotometricInterpretation, text);
    e.photometric = text.c_str();
    // The original syntax is the one the file was stored in, which is what the loader has to
    // report.
    const DcmXfer syntax(d->getOriginalXfer());
    e.transferSyntax = syntax.getXferID();
    e.encapsulated = syntax.isEncapsulated();
    return e;
}

class RealFiles : public ReadingForm
{
protected:
    // Room for two images, since one test reads two files into the same series.
    RealFiles() { allocate(0, 2); }
    DataChange& image(int32_t i) { return *store.GetDataChange(0, i); }
};

class RealFileRead : public RealFiles, public ::testing::WithParamInterface<FileCase> {};

TEST_P(RealFileRead, HeaderValuesMatchDcmtk)
{
    // The header values come from the library, so without it the test stops here instead of
    // reporting a row of wrong values.
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile(GetParam().file).string();
    const Expected e = readWithDcmtk(path);

    EXPECT_EQ(form->Loader->BildInSpeicher(path, false, 0, 1, false), 0);

    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_EQ(store.GetDATA(0, 1)->Name(), path);
    const DataChange& c = image(1);
    EXPECT_EQ(c.Rows, e.rows);
    EXPECT_EQ(c.Columns, e.columns);
    EXPECT_EQ(c.FrameCount, e.frames);
    EXPECT_EQ(c.SOPInstanceUID, e.sop);
    EXPECT_EQ(c.StudyInstanceUID, e.study);
    EXPECT_EQ(c.Photometric, e.photometric);
    EXPECT_FLOAT_EQ(c.PixelSpacing, e.spacing);
    EXPECT_EQ(c.TransferSyntaxUID, e.transferSyntax);
    EXPECT_EQ(c.Encapsulated, e.encapsulated);
    // DCMTK's expected values include no offset to compare with, so the check only asks that one
    // was found.
    EXPECT_GT(c.PixelDataOffset, 0);
    const tagCW& cw = *store.GetCWStruct(0, 1);
    EXPECT_FLOAT_EQ(cw.RescaleSlope, e.slope);
    EXPECT_FLOAT_EQ(cw.RescaleIntercept, e.intercept);
    EXPECT_EQ(cw.Valid, 1);
    const tagCtrl& ctrl = *store.GetControlStruct(0, 1);
    EXPECT_EQ(ctrl.Source, 0);
    EXPECT_EQ(ctrl.ConvertOptions, 208);
    EXPECT_EQ(ctrl.Width, e.columns);
    EXPECT_EQ(ctrl.Height, e.rows);
    ASSERT_EQ(c.WindowTexts.size(), 1u);
    // The display text is built from the same window that the image uses, width first and then
    // centre, separated by a broken bar in UTF-8.
    EXPECT_EQ(c.WindowTexts[0], TQVString(cw.Width) + "\xC2\xA6" + TQVString(cw.Centre));
    EXPECT_NE(c.KeptFileFormat, nullptr);
}

// The RLE file is the case for encapsulated pixel data, and together with the dose file it covers
// more than one frame.
INSTANTIATE_TEST_SUITE_P(Pydicom, RealFileRead,
                         ::testing::Values(FileCase{"CT", "CT_small.dcm"}, FileCase{"MR", "MR_small.dcm"},
                                           FileCase{"RGB", "SC_rgb_small_odd.dcm"}, FileCase{"RgbRleTwoFrames", "SC_rgb_rle_2frame.dcm"},
                                           FileCase{"DoseFrames", "rtdose.dcm"}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// A copy of CT_small with some values changed, in the test's folder.
std::string changedCopy(const devodirtest::TempFolder& folder, const std::string& name,
                        const std::function<void(DcmDataset&)>& change)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(devodirtest::pydicomFile("CT_small.dcm").string().c_str()).good());
    // The change is applied to the dataset in memory, so the shared sample file is never altered.
    // Values the callback leaves alone, such as the UIDs, stay those of CT_small.
    change(*file.getDataset());
    const std::string path = folder.file(name);
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}

TEST_F(RealFiles, AFractionalInterceptStaysAFloat)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = changedCopy(folder, "pet.dcm", [](DcmDataset& d) {
        d.putAndInsertString(DCM_RescaleIntercept, "-1024.7");
        d.putAndInsertString(DCM_RescaleSlope, "0");
    });
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    EXPECT_FLOAT_EQ(store.GetCWStruct(0, 1)->RescaleIntercept, -1024.7f);
    EXPECT_FLOAT_EQ(store.GetCWStruct(0, 1)->RescaleSlope, 1.0f);   // 0 counts as 1
}

// Blanks around the description are ignored, but the rest must match as a whole: the text with a
// trailing 2 is no dose report. The flag belongs to the single image, while the description
// belongs to the series and is overwritten by each read.
TEST_F(RealFiles, APatientProtocolSeriesIsADoseReport)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string report = changedCopy(folder, "report.dcm", [](DcmDataset& d) {
        d.putAndInsertString(DCM_SeriesDescription, " Patient Protocol ");
    });
    const std::string other = changedCopy(folder, "other.dcm", [](DcmDataset& d) {
        d.putAndInsertString(DCM_SeriesDescription, "Patient Protocol 2");
    });
    form->Loader->BildInSpeicher(report, false, 0, 1, false);
    form->Loader->BildInSpeicher(other, false, 0, 2, false);
    EXPECT_TRUE(image(1).DoseReport);
    EXPECT_FALSE(image(2).DoseReport);
    EXPECT_EQ(store.GetSerieBilder(0)->SeriesDescription, "Patient Protocol 2");   // the last image read
}

TEST_F(RealFiles, AMammogramGetsItsSideFromThePatientOrientation)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = changedCopy(folder, "mammo.dcm", [](DcmDataset& d) {
        d.putAndInsertString(DCM_Modality, "MG");
        d.putAndInsertString(DCM_PatientOrientation, "A\\R");   // a left breast
        d.putAndInsertString(DCM_SeriesDescription, "MAMMO");
        // Everything else that could name the side is removed, so the result can only come from
        // the orientation.
        d.findAndDeleteElement(DCM_Laterality);
        d.findAndDeleteElement(DCM_ImageLaterality);
        d.findAndDeleteElement(DCM_ViewPosition);
        d.findAndDeleteElement(DCM_AcquisitionDeviceProcessingDescription);
    });
    TItemData item(nullptr);
    item.SetMammo(1);
    store.GetSerieBilder(0)->ItemData = &item;
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    EXPECT_EQ(store.GetSerieBilder(0)->MammoSide, 2);
    // The item is a local of this test and the store outlives it, so the pointer is taken out
    // before the item is destroyed.
    store.GetSerieBilder(0)->ItemData = nullptr;
}

// The replacement delete function is a plain function pointer and its lambda can capture nothing,
// so the list and the real function are kept outside the test.
std::vector<VoiLutParam*>& deletedEntries()
{
    static std::vector<VoiLutParam*> deleted;
    return deleted;
}
TP_DeleteVoiLutParam realDelete = nullptr;

// Reads the file, adds a window of the program's own, empties the object and reads again. The
// entries from the file must be given back and replaced, while the added one survives.
TEST_F(RealFiles, AReReadReplacesOnlyTheFilesOwnWindows)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    DataChange& c = image(1);
    // A copy of the pointers, not of the entries. After the second read they point to deleted
    // entries, so they may be compared but not followed.
    const TVoiLutParamList firstRead = c.VoiLutParmList;
    ASSERT_FALSE(firstRead.empty());

    // The program's own window, in use.
    VoiLutParam* manual = nullptr;
    // The entry is created by the library because its counterpart in the library also deletes it.
    ASSERT_GE(form->ImagingEntries.P_CreateVoiLutParam(&manual), 0);
    std::strcpy(manual->Name, "Manuell");
    manual->Kind = 0;
    c.VoiLutParmList.push_back(manual);
    c.CurrentVoiLut = manual;

    // The object is gone again (as after a failed archive wait): read once more.
    store.SetHDO(0, 1, nullptr, true);
    realDelete = form->ImagingEntries.P_DeleteVoiLutParam;
    // The list is static and may still hold entries from an earlier run of the test.
    deletedEntries().clear();
    form->ImagingEntries.P_DeleteVoiLutParam = [](VoiLutParam* entry) -> int16_t {
        deletedEntries().push_back(entry);
        return realDelete(entry);
    };
    form->Loader->BildInSpeicher(path, false, 0, 1, false);

    // The comparison covers number, order and identity, so it would also fail if the added entry
    // had been deleted.
    EXPECT_EQ(deletedEntries(), firstRead);                          // the old file entries went back
    ASSERT_EQ(c.VoiLutParmList.size(), firstRead.size() + 1);
    EXPECT_EQ(c.VoiLutParmList.back(), manual);                      // the program's entry stays
    // The current window may be the added one or a new one, but it must not point to an entry that
    // was deleted.
    EXPECT_NE(std::find(c.VoiLutParmList.begin(), c.VoiLutParmList.end(), c.CurrentVoiLut), c.VoiLutParmList.end());
    EXPECT_EQ(c.WindowTexts.size(), 1u);
    store.UnloadSeries(0);
}

} // namespace
