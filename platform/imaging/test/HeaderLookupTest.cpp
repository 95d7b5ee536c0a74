// The library's own look-ups of header values give what the toolkit's search
// and VR table give: every element of every real file (and tags next to them
// that are absent), the window values of the files that carry windows, and
// the length field of every pair of VR characters.

#include "DicomByteScanner.h"
#include "DicomValues.h"
#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dctk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace imaging_test;

namespace {

std::string tagText(const DcmTagKey& key)
{
    std::ostringstream text;
    text << key;
    return text.str();
}

// The tags a look-up in the item is tried with: each element's own, and the
// absent ones just before and after it, before the first and after the last.
std::vector<DcmTagKey> probeTags(DcmItem& item)
{
    std::vector<DcmTagKey> tags = {DcmTagKey(0x0000, 0x0000), DcmTagKey(0xFFFF, 0xFFFF), DCM_PixelData};
    for (unsigned long i = 0; i < item.card(); ++i) {
        const DcmTagKey tag = item.getElement(i)->getTag();
        tags.push_back(tag);
        tags.emplace_back(tag.getGroup(), static_cast<Uint16>(tag.getElement() + 1));
        tags.emplace_back(tag.getGroup(), static_cast<Uint16>(tag.getElement() - 1));
        tags.emplace_back(static_cast<Uint16>(tag.getGroup() + 1), tag.getElement());
    }
    return tags;
}

// Every probe of the item and of the items of its sequences, compared with
// the toolkit's search; the number of probes.
size_t expectSameLookups(DcmItem& item, const std::string& what, int depth = 0)
{
    size_t probes = 0;
    for (const DcmTagKey& key : probeTags(item)) {
        DcmElement* expected = nullptr;
        if (item.findAndGetElement(key, expected, OFFalse).bad())
            expected = nullptr;
        EXPECT_EQ(expected, FindTopLevelElement(item, key)) << what << " " << tagText(key);
        ++probes;
    }
    if (depth >= 3)
        return probes;
    for (unsigned long i = 0; i < item.card(); ++i) {
        auto* sequence = dynamic_cast<DcmSequenceOfItems*>(item.getElement(i));
        if (sequence == nullptr || item.getElement(i)->ident() != EVR_SQ)
            continue;
        for (unsigned long k = 0; k < sequence->card(); ++k)
            probes += expectSameLookups(*sequence->getItem(k), what + " item of " + tagText(sequence->getTag()),
                                        depth + 1);
    }
    return probes;
}

} // namespace

TEST(HeaderLookupTest, EveryElementOfEveryRealFileIsFoundAsTheToolkitFindsIt)
{
    size_t files = 0;
    size_t probes = 0;
    for (const std::string& name : dicomTestFiles()) {
        DcmFileFormat file;
        if (file.loadFile((kTestFiles + name).c_str()).bad())
            continue;
        ++files;
        probes += expectSameLookups(*file.getDataset(), name);
        probes += expectSameLookups(*file.getMetaInfo(), name + " meta");
    }
    EXPECT_GT(files, 50u);
    EXPECT_GT(probes, 10000u);
}

TEST(HeaderLookupTest, AnEmptyItemHasNoElement)
{
    DcmItem item;
    EXPECT_EQ(nullptr, FindTopLevelElement(item, DCM_PatientName));
    EXPECT_EQ(nullptr, FindTopLevelElement(item, DcmTagKey(0x0000, 0x0000)));
}

// An element inside a sequence is not one of the item's own.
TEST(HeaderLookupTest, ElementsInsideSequencesAreNotFoundAtTheTopLevel)
{
    DcmDataset dataset;
    ASSERT_TRUE(dataset.putAndInsertString(DCM_PatientID, "7").good());
    DcmItem* nested = nullptr;
    ASSERT_TRUE(dataset.findOrCreateSequenceItem(DCM_ReferencedImageSequence, nested, -2).good());
    ASSERT_TRUE(nested->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3").good());
    EXPECT_EQ(nullptr, FindTopLevelElement(dataset, DCM_ReferencedSOPInstanceUID));
    EXPECT_NE(nullptr, FindTopLevelElement(*nested, DCM_ReferencedSOPInstanceUID));
    EXPECT_NE(nullptr, FindTopLevelElement(dataset, DCM_PatientID));
}

// Elements stored out of tag order in the bytes are found all the same.
TEST(HeaderLookupTest, ElementsStoredOutOfOrderAreFound)
{
    // Explicit VR little endian: (0010,0020) LO, (0008,0060) CS, (0010,0010) PN, (0008,0016) UI.
    const std::vector<uint8_t> bytes = {
        0x10, 0x00, 0x20, 0x00, 'L', 'O', 0x02, 0x00, 'I', 'D',                     //
        0x08, 0x00, 0x60, 0x00, 'C', 'S', 0x02, 0x00, 'C', 'T',                     //
        0x10, 0x00, 0x10, 0x00, 'P', 'N', 0x04, 0x00, 'A', '^', 'B', ' ',           //
        0x08, 0x00, 0x16, 0x00, 'U', 'I', 0x04, 0x00, '1', '.', '2', 0x00};
    DcmDataset dataset;
    DcmInputBufferStream stream;
    stream.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
    stream.setEos();
    dataset.transferInit();
    ASSERT_TRUE(dataset.read(stream, EXS_LittleEndianExplicit).good());
    dataset.transferEnd();
    stream.releaseBuffer();
    ASSERT_EQ(4u, dataset.card());
    for (const DcmTagKey& key : {DCM_PatientID, DCM_Modality, DCM_PatientName, DCM_SOPClassUID}) {
        DcmElement* expected = nullptr;
        ASSERT_TRUE(dataset.findAndGetElement(key, expected).good()) << tagText(key);
        EXPECT_EQ(expected, FindTopLevelElement(dataset, key)) << tagText(key);
    }
    EXPECT_EQ(nullptr, FindTopLevelElement(dataset, DCM_StudyDate));
}

// The window entries the library reads are the toolkit's values one by one.
TEST(HeaderLookupTest, WindowEntriesOfRealFilesAreTheToolkitsValues)
{
    size_t withWindows = 0;
    for (const std::string& name : dicomTestFiles()) {
        DcmFileFormat file;
        if (file.loadFile((kTestFiles + name).c_str()).bad())
            continue;
        DcmDataset& ds = *file.getDataset();
        if (!ds.tagExists(DCM_WindowCenter))
            continue;
        Hdo hdo = Hdo::FromFile(name);
        TVoiLutParamList list;
        if (P_ReadWindowParameter(hdo.get(), &list, nullptr, 0, 0, 0) < 0)
            continue;
        ++withWindows;
        std::vector<std::unique_ptr<VoiLutParam>> owned;
        std::vector<VoiLutParam*> windows;
        for (VoiLutParam* entry : list) {
            owned.emplace_back(entry);
            if (entry->Kind == 0)
                windows.push_back(entry);
        }
        DcmElement* centres = nullptr;
        ASSERT_TRUE(ds.findAndGetElement(DCM_WindowCenter, centres).good()) << name;
        size_t next = 0;
        for (unsigned long i = 0; i < centres->getVM(); ++i) {
            Float64 centre = 0, width = 0;
            if (ds.findAndGetFloat64(DCM_WindowCenter, centre, i).bad() ||
                ds.findAndGetFloat64(DCM_WindowWidth, width, i).bad() || !(width >= 1.0) || !std::isfinite(centre))
                continue;
            ASSERT_LT(next, windows.size()) << name << " value " << i;
            EXPECT_EQ(std::lround(centre), windows[next]->Centre) << name << " value " << i;
            EXPECT_EQ(std::lround(width), windows[next]->Width) << name << " value " << i;
            OFString explanation;
            if (ds.findAndGetOFString(DCM_WindowCenterWidthExplanation, explanation, i).good()) {
                EXPECT_EQ(std::string(explanation.c_str()).substr(0, sizeof(windows[next]->Name) - 1),
                          std::string(windows[next]->Name))
                    << name << " value " << i;
            }
            ++next;
        }
        EXPECT_EQ(next, windows.size()) << name;
    }
    EXPECT_GT(withWindows, 5u);
}

TEST(HeaderLookupTest, EveryPairOfVRCharactersHasTheToolkitsLengthField)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char name[3] = {char(first), char(second), '\0'};
            ASSERT_EQ(DcmVR(name).usesExtendedLengthEncoding(),
                      ExplicitVRHasLongLength(uint8_t(first), uint8_t(second)))
                << first << " " << second;
        }
    }
}
