// Reading an image when the object does not come, when it is taken over from
// another image, and with header values beyond the integer range: generated
// CT slices read through the real imaging library.

#include "SeriesTestSupport.h"

#include "TItemData.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>

namespace {

using readingtest::FakeArchive;
using readingtest::ReadingForm;
using seriestest::MarkerOfObject;
using seriestest::SliceMarker;
using seriestest::WriteCtSlice;

using Slots = std::array<int16_t, 8>;

constexpr Slots Identity{1, 2, 3, 4, 5, 6, 7, 8};
constexpr Slots TurnedBy90{7, 8, 1, 2, 3, 4, 5, 6};
constexpr Slots TurnedByMinus90{3, 4, 5, 6, 7, 8, 1, 2};

// A generated slice of rows x columns with some values changed, in `path`.
void writeChangedSlice(const std::string& path, int32_t rows, int32_t columns,
                       const std::function<void(DcmDataset&)>& change)
{
    WriteCtSlice(path, 1, rows, columns);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    file.loadAllDataIntoMemory();
    change(*file.getDataset());
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
}

HGLOBAL blockOfFile(const std::string& path)
{
    const std::string bytes = devodirtest::readFile(path);
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

class ImageObjects : public ReadingForm
{
protected:
    ImageObjects() { allocate(0, 2); }
    ~ImageObjects() override
    {
        if (SerieBilder* record = store.HasSerieBilder(0))
            record->ItemData = nullptr;
    }
    DataChange& image(int32_t i) { return *store.GetDataChange(0, i); }
    tagData& header(int32_t i) { return *store.GetDataStruct(0, i); }
    Slots slotsOf(int32_t i)
    {
        Slots s{};
        for (int k = 0; k < 8; ++k)
            s[static_cast<size_t>(k)] = image(i).Orientation[k + 1];
        return s;
    }
    void setSlots(int32_t i, const Slots& s)
    {
        for (int k = 0; k < 8; ++k)
            image(i).Orientation[k + 1] = s[static_cast<size_t>(k)];
    }
};

// A read that brings no object (the archive did not answer in time, which
// fails the image, or the file could not be read) turns nothing; the read
// that brings it turns once.
struct NoObjectCase
{
    const char* name;
    bool mammography;
    bool fromArchive;
    Slots storedSlots;       // the slots before the reads
    Slots slotsAfterRead;    // after the read that brings the object
};

class ReadWithoutObject : public ImageObjects, public ::testing::WithParamInterface<NoObjectCase> {};

TEST_P(ReadWithoutObject, TurnsOnlyWhenTheObjectCame)
{
    const NoObjectCase& c = GetParam();
    ASSERT_TRUE(useRealLibrary());
    FakeArchive archive;
    form->Loader->ArchiveWaitLimitMs = 0;
    TItemData item(nullptr);
    item.SetMammo(1);
    if (c.mammography) {
        store.GetSerieBilder(0)->ItemData = &item;
        store.GetSerieBilder(0)->MammoSide = 2;   // a left breast, from image 1
    }
    setSlots(2, c.storedSlots);
    // The landscape size the image row gave before the file came.
    header(2).DisplayWidth = 96;
    header(2).DisplayHeight = 64;
    const std::string path = folder.file("mg2.dcm");

    form->Loader->BildInSpeicher(path, c.fromArchive, 0, 2, false);
    // No object: the disc has no file yet; the archive's wait ended unanswered.
    if (c.fromArchive) {
        ASSERT_TRUE(IsHdo(store.PeekHDO(0, 2), HDO_FAILED));
        EXPECT_TRUE(image(2).ArchiveUnanswered);
    } else {
        ASSERT_EQ(store.PeekHDO(0, 2), nullptr);
    }
    EXPECT_EQ(slotsOf(2), c.storedSlots);
    EXPECT_EQ(header(2).DisplayWidth, 96);
    EXPECT_EQ(header(2).DisplayHeight, 64);

    WriteCtSlice(path, 2, 64, 96);   // 96 wide, 64 high
    if (c.fromArchive)
        archive.data.answers[path] = blockOfFile(path);
    form->Loader->BildInSpeicher(path, c.fromArchive, 0, 2, false);
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, 2)));
    EXPECT_FALSE(image(2).ArchiveUnanswered);
    EXPECT_EQ(slotsOf(2), c.slotsAfterRead);
    // One quarter turn: the display size is the upright one.
    EXPECT_EQ(header(2).DisplayWidth, 64);
    EXPECT_EQ(header(2).DisplayHeight, 96);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadWithoutObject,
    ::testing::Values(NoObjectCase{"MammogramFromDisc", true, false, Identity, TurnedByMinus90},
                      NoObjectCase{"MammogramFromArchive", true, true, Identity, TurnedByMinus90},
                      NoObjectCase{"StoredQuarterTurn", false, false, TurnedBy90, TurnedBy90},
                      NoObjectCase{"StoredQuarterTurnFromArchive", false, true, TurnedBy90, TurnedBy90}),
    [](const ::testing::TestParamInfo<NoObjectCase>& info) { return std::string(info.param.name); });

TEST_F(ImageObjects, ASecondImageOfTheSameFileTakesOverTheObjectWithoutReadingTheFile)
{
    ASSERT_TRUE(useRealLibrary());
    form->Loader->FindDecodedObjectCall = nullptr;   // the real lookup among the loaded images
    const std::string path = folder.file("shared.dcm");
    WriteCtSlice(path, 5, 64, 64);
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    std::filesystem::remove(path);   // a read of the file would fail now

    form->Loader->BildInSpeicher(path, false, 0, 2, false);
    const HGLOBAL object = store.PeekHDO(0, 2);
    ASSERT_TRUE(IsRealHdo(object));
    EXPECT_NE(object, store.PeekHDO(0, 1));   // a clone of its own
    EXPECT_EQ(MarkerOfObject(object), SliceMarker(5));
    EXPECT_EQ(store.GetControlStruct(0, 2)->Source, 1);
    EXPECT_EQ(store.GetCWStruct(0, 2)->Shared, 1);
    EXPECT_EQ(image(2).SOPInstanceUID, image(1).SOPInstanceUID);
    EXPECT_EQ(image(2).Columns, 64);
    EXPECT_GT(image(2).PixelDataOffset, 0);
}

// A big-endian CT model's pixels are swapped once per object read from its
// file: an object taken over from another image was swapped already.
class ToshibaSharing : public ImageObjects, public ::testing::WithParamInterface<bool> {};

TEST_P(ToshibaSharing, PixelsAreSwappedOnce)
{
    ASSERT_TRUE(useRealLibrary());
    AllowCloneHDO = GetParam();
    SwapToshibaBigEndian = true;
    form->Loader->FindDecodedObjectCall = nullptr;
    const std::string path = folder.file("tosh.dcm");
    writeChangedSlice(path, 64, 64, [](DcmDataset& d) {
        d.putAndInsertString(DCM_ManufacturerModelName, "Xvision/EX");
        d.putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "TOSHIBA_MEC_1.0");
    });
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    form->Loader->BildInSpeicher(path, false, 0, 2, false);

    EXPECT_EQ(store.GetControlStruct(0, 2)->Source, GetParam() ? 1 : 0);
    const auto swapped = static_cast<uint16_t>(SliceMarker(1) >> 8 | (SliceMarker(1) & 0xFF) << 8);
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(0, 1)), swapped);
    EXPECT_EQ(MarkerOfObject(store.PeekHDO(0, 2)), swapped);
}

INSTANTIATE_TEST_SUITE_P(AllowCloneHDO, ToshibaSharing, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Shared" : "ReadTwice");
                         });

// Header values beyond the 32-bit range saturate instead of converting
// undefined: a field-of-view rotation, and an instance number.
struct RotationCase
{
    const char* name;
    const char* rotation;
    Slots expected;
};

class FieldOfViewRotation : public ImageObjects, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(FieldOfViewRotation, OnlyAQuarterTurnTurns)
{
    ASSERT_TRUE(useRealLibrary());
    UseFieldOfView = true;
    const std::string path = folder.file("fov.dcm");
    writeChangedSlice(path, 64, 64, [&](DcmDataset& d) {
        d.putAndInsertString(DcmTag(0x0018, 0x7032, EVR_DS), GetParam().rotation);
    });
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    UseFieldOfView = false;
    ASSERT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_EQ(slotsOf(1), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldOfViewRotation,
                         ::testing::Values(RotationCase{"Ninety", "90", TurnedBy90},
                                           RotationCase{"Huge", "1e10", Identity},
                                           RotationCase{"HugeNegative", "-1e10", Identity},
                                           RotationCase{"NotANumber", "nan", Identity}),
                         [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

struct InstanceCase
{
    const char* name;
    const char* instance;
    int32_t expected;
};

class InstanceNumber : public ImageObjects, public ::testing::WithParamInterface<InstanceCase> {};

TEST_P(InstanceNumber, SaturatesAtTheIntegerRange)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = folder.file("inst.dcm");
    writeChangedSlice(path, 64, 64,
                      [&](DcmDataset& d) { d.putAndInsertString(DCM_InstanceNumber, GetParam().instance); });
    form->Loader->BildInSpeicher(path, false, 0, 1, false);
    form->Loader->AddScanlineInfoToStruct(0, 1);
    EXPECT_EQ(image(1).ScanImageNumber, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstanceNumber,
    ::testing::Values(InstanceCase{"Plain", "7", 7},
                      // As a float the largest instance number is 2^31, one beyond the range.
                      InstanceCase{"Largest", "2147483647", std::numeric_limits<int32_t>::max()},
                      InstanceCase{"Smallest", "-2147483648", std::numeric_limits<int32_t>::min()}),
    [](const ::testing::TestParamInfo<InstanceCase>& info) { return std::string(info.param.name); });

} // namespace
