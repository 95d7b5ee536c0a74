// A real CT file through the real imaging library and the shipped layouts:
// the screen copy holds the values DCMTK reads from the same file.

#include "ConvertedDicom.h"
#include "GlobalMemory.h"
#include "ImagingEntries.h"
#include "TextOverlay.h"
#include "TextOverlayTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcvrpn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using overlaytest::OverlayForm;

// The imaging library the build puts beside the program, or null.
void* imagingLibrary()
{
    static void* module = [] {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        const std::filesystem::path library = exe.parent_path().parent_path() / "bin" / "libZirivavV.so";
        return std::filesystem::exists(library) ? LoadRuntimeLibrary(library.string()) : nullptr;
    }();
    return module;
}

std::string dcmtkText(DcmDataset& dataset, const DcmTagKey& key)
{
    OFString value;
    dataset.findAndGetOFString(key, value);
    return value.c_str();
}

const OverlayLayoutEntry* entryOf(const OverlayLayout& layout, int32_t group, int32_t element)
{
    for (const OverlayLayoutEntry& entry : layout.Entries)
        if (entry.Group == group && entry.Element == element)
            return &entry;
    return nullptr;
}

TEST_F(OverlayForm, ARealCtFileWithTheShippedLayouts)
{
    ASSERT_NE(imagingLibrary(), nullptr) << "the imaging plug-in bin/libZirivavV.so is missing (the build makes it)";
    const std::filesystem::path file = devodirtest::pydicomFile("CT_small.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(file));
    ASSERT_GT(ResolveImagingEntries(form->ImagingEntries, imagingLibrary(), nullptr), 0);
    ASSERT_EQ(form->ReadOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);

    const std::string bytes = devodirtest::readFile(file.string());
    image("");
    HGLOBAL hdo = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(hdo), bytes.data(), bytes.size());
    GlobalUnlock(hdo);
    store.SetHDO(Slot, 1, hdo, true);
    ASSERT_GE(form->ImagingEntries.P_GetDOHeaderInfoEx(hdo, store.GetDataStruct(Slot, 1), 0), 0);
    store.GetCWStruct(Slot, 1)->Centre = 40;
    store.GetCWStruct(Slot, 1)->Width = 400;
    form->AddOverlayInfoToStruct(Slot, 1, false);

    DcmFileFormat dicom;
    ASSERT_TRUE(dicom.loadFile(file.c_str()).good());
    DcmDataset& d = *dicom.getDataset();
    const std::string studyDate = dcmtkText(d, DCM_StudyDate);
    const std::string contentTime = dcmtkText(d, DCM_ContentTime);

    EXPECT_STREQ(screen().Name, "CT_S");
    const auto text = [&](int32_t group, int32_t element) {
        const OverlayLayoutEntry* entry = entryOf(screen(), group, element);
        return entry != nullptr ? std::string(entry->ValueText) : std::string("(no entry)");
    };
    // The name as the navigator shows it: DCMTK's family and given name.
    OFString family, given, middle, prefix, suffix;
    ASSERT_TRUE(DcmPersonName::getNameComponentsFromString(dcmtkText(d, DCM_PatientName).c_str(), family, given,
                                                           middle, prefix, suffix)
                    .good());
    EXPECT_EQ(text(0x0010, 0x0010), std::string(family.c_str()) + " " + given.c_str());
    EXPECT_EQ(text(0x0010, 0x0020), "ID: " + dcmtkText(d, DCM_PatientID));
    EXPECT_EQ(text(0x0010, 0x0030), "Geb.: ");   // empty in the file
    EXPECT_EQ(text(0x0008, 0x0080), dcmtkText(d, DCM_InstitutionName));
    EXPECT_EQ(text(0x0008, 0x0020),
              "Datum: " + studyDate.substr(6, 2) + "." + studyDate.substr(4, 2) + "." + studyDate.substr(0, 4));
    EXPECT_EQ(text(0x0008, 0x0033),
              "Zeit: " + contentTime.substr(0, 2) + ":" + contentTime.substr(2, 2) + ":" + contentTime.substr(4, 2));
    EXPECT_EQ(text(0x0018, 0x1210), "Kernel: " + dcmtkText(d, DCM_ConvolutionKernel));
    EXPECT_EQ(text(0x0018, 0x0060), "kV: " + dcmtkText(d, DCM_KVP));
    EXPECT_EQ(text(0x0018, 0x0050), "Schicht [mm]: " + std::string(FormatOverlayNumber(dcmtkText(d, DCM_SliceThickness))));
    EXPECT_EQ(text(0x0020, 0x1041), "Pos. [mm]: " + std::string(FormatOverlayNumber(dcmtkText(d, DCM_SliceLocation))));
    EXPECT_EQ(text(0x0020, 0x0013), "Bild: " + dcmtkText(d, DCM_InstanceNumber));
    EXPECT_EQ(text(0x0028, 0x1050), "C: 40");
    EXPECT_EQ(text(0x0028, 0x1051), "W: 400");
}

// Numeric lines of a real file whose Slice Location is absent, empty or a real
// 0: a value the file holds is shown as it is; without one the position is
// the plane's place along its normal (Image Position and Image Orientation),
// never a measured 0 the file does not give.
struct SliceLocationCase
{
    const char* name;
    bool present;
    const char* value;
    const char* line;          // null: the place the plane gives
    bool withPlane = true;     // false: Image Position and Orientation left out
};

void PrintTo(const SliceLocationCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealSliceLocation : public OverlayForm, public ::testing::WithParamInterface<SliceLocationCase>
{
};

TEST_P(RealSliceLocation, OnlyAValueTheFileHoldsIsShown)
{
    ASSERT_NE(imagingLibrary(), nullptr) << "the imaging plug-in bin/libZirivavV.so is missing (the build makes it)";
    const std::filesystem::path file = devodirtest::pydicomFile("CT_small.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(file));
    ASSERT_GT(ResolveImagingEntries(form->ImagingEntries, imagingLibrary(), nullptr), 0);
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n"
            "A0=0,0,0x0020,0x1041,1,Pos. [mm]:,,\r\nA1=1,0,0x0018,0x0050,1,Schicht [mm]:,,\r\n");

    DcmFileFormat dicom;
    ASSERT_TRUE(dicom.loadFile(file.c_str()).good());
    DcmDataset& d = *dicom.getDataset();
    const std::string thickness = dcmtkText(d, DCM_SliceThickness);
    ASSERT_FALSE(thickness.empty());
    // The place of the first pixel along the normal, row direction crossed
    // with column direction.
    Float64 p[3] = {}, c[6] = {};
    for (unsigned long k = 0; k < 3; ++k)
        ASSERT_TRUE(d.findAndGetFloat64(DCM_ImagePositionPatient, p[k], k).good());
    for (unsigned long k = 0; k < 6; ++k)
        ASSERT_TRUE(d.findAndGetFloat64(DCM_ImageOrientationPatient, c[k], k).good());
    const double n[3] = {c[1] * c[5] - c[2] * c[4], c[2] * c[3] - c[0] * c[5], c[0] * c[4] - c[1] * c[3]};
    const double place = (p[0] * n[0] + p[1] * n[1] + p[2] * n[2]) / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    char placeText[32];
    std::snprintf(placeText, sizeof placeText, "%.7g", place);
    if (!GetParam().withPlane) {
        d.findAndDeleteElement(DCM_ImagePositionPatient);
        d.findAndDeleteElement(DCM_ImageOrientationPatient);
    }
    d.findAndDeleteElement(DCM_SliceLocation);
    if (GetParam().present) {
        ASSERT_TRUE(d.putAndInsertString(DCM_SliceLocation, GetParam().value).good());
    }
    const std::string changed = temp.file("changed.dcm");
    ASSERT_TRUE(dicom.saveFile(changed.c_str(), EXS_LittleEndianExplicit).good());

    const std::string bytes = devodirtest::readFile(changed);
    image("CT");
    HGLOBAL hdo = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(hdo), bytes.data(), bytes.size());
    GlobalUnlock(hdo);
    store.SetHDO(Slot, 1, hdo, true);
    form->AddOverlayInfoToStruct(Slot, 1, false);

    const std::string expected = GetParam().line != nullptr
                                     ? std::string(GetParam().line)
                                     : "Pos. [mm]: " + std::string(FormatOverlayNumber(placeText));
    EXPECT_EQ(line(screen(), 0), expected);
    EXPECT_EQ(line(screen(), 1), "Schicht [mm]: " + std::string(FormatOverlayNumber(thickness)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RealSliceLocation,
                         ::testing::Values(SliceLocationCase{"Absent", false, "", nullptr},
                                           SliceLocationCase{"Empty", true, "", nullptr},
                                           SliceLocationCase{"AbsentWithoutPlane", false, "", "Pos. [mm]: ", false},
                                           SliceLocationCase{"Zero", true, "0", "Pos. [mm]: 0"},
                                           SliceLocationCase{"Negative", true, "-12", "Pos. [mm]: -12"}),
                         [](const ::testing::TestParamInfo<SliceLocationCase>& info) { return info.param.name; });

// Enhanced MR files made from a real one by DCMTK's dcmodify: the values
// put into the functional groups, the plain elements left out.
class EnhancedOverlay : public OverlayForm, public ::testing::WithParamInterface<const char*>
{
protected:
    // Makes the file and composes the screen copy of its overlay with the
    // layout's entries.
    void compose(const std::string& entries, const std::vector<std::string>& values,
                 const std::vector<DcmTagKey>& plainOnesLeftOut)
    {
        ASSERT_NE(imagingLibrary(), nullptr) << "the imaging plug-in bin/libZirivavV.so is missing (the build makes it)";
        ASSERT_GT(ResolveImagingEntries(form->ImagingEntries, imagingLibrary(), nullptr), 0);
        layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n" + entries);
        const std::string enhanced = temp.file("enhanced.dcm");
        ASSERT_TRUE(devodirtest::ModifiedCopy(devodirtest::pydicomFile("MR_small.dcm"), enhanced, values));
        DcmFileFormat dicom;
        ASSERT_TRUE(dicom.loadFile(enhanced.c_str()).good());
        for (const DcmTagKey& plain : plainOnesLeftOut)
            ASSERT_TRUE(dicom.getDataset()->findAndDeleteElement(plain).good());
        ASSERT_TRUE(dicom.saveFile(enhanced.c_str()).good());

        const std::string bytes = devodirtest::readFile(enhanced);
        image("MR");
        HGLOBAL hdo = GlobalAlloc(GHND, bytes.size());
        std::memcpy(GlobalLock(hdo), bytes.data(), bytes.size());
        GlobalUnlock(hdo);
        store.SetHDO(Slot, 1, hdo, true);
        form->AddOverlayInfoToStruct(Slot, 1, false);
    }
};

std::string groupsName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param) == "(5200,9230)" ? "PerFrame" : "Shared";
}

// An enhanced MR keeps its slice thickness in the functional groups, the
// first frame's or those all frames share, not at the top level: the line
// shows it from there.
class EnhancedSliceThickness : public EnhancedOverlay
{
};

TEST_P(EnhancedSliceThickness, TheFunctionalGroupsGiveTheValue)
{
    ASSERT_NO_FATAL_FAILURE(compose("A0=0,0,0x0018,0x0050,1,Schicht [mm]:,,\r\n",
                                    {std::string(GetParam()) + "[0].(0028,9110)[0].(0018,0050)=2.5"},
                                    {DCM_SliceThickness}));

    EXPECT_EQ(line(screen(), 0), "Schicht [mm]: " + std::string(FormatOverlayNumber("2.5")));
}

INSTANTIATE_TEST_SUITE_P(Groups, EnhancedSliceThickness, ::testing::Values("(5200,9230)", "(5200,9229)"), groupsName);

// An enhanced MR carries no Slice Location; the position line shows the
// first frame's place along its plane's normal from the Plane Position and
// Plane Orientation of the functional groups (the orientation the first
// frame's own or the one all frames share). A sagittal plane: rows along y,
// columns along -z, so the normal is -x and the place is minus the first
// pixel's x.
class EnhancedSlicePosition : public EnhancedOverlay
{
};

TEST_P(EnhancedSlicePosition, ThePlaneInTheFunctionalGroupsGivesThePosition)
{
    ASSERT_NO_FATAL_FAILURE(
        compose("A0=0,0,0x0020,0x1041,1,Pos. [mm]:,,\r\n",
                {"(5200,9230)[0].(0020,9113)[0].(0020,0032)=-83.9063\\-91.2\\6.6406",
                 std::string(GetParam()) + "[0].(0020,9116)[0].(0020,0037)=0\\1\\0\\0\\0\\-1"},
                {DCM_ImagePositionPatient, DCM_ImageOrientationPatient, DCM_SliceLocation}));

    EXPECT_EQ(line(screen(), 0), "Pos. [mm]: " + std::string(FormatOverlayNumber("83.9063")));
}

INSTANTIATE_TEST_SUITE_P(OrientationGroups, EnhancedSlicePosition, ::testing::Values("(5200,9230)", "(5200,9229)"),
                         groupsName);

} // namespace
