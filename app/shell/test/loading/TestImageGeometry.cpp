// The scout image of a series and the image checks.

#include "ReadingTestSupport.h"

#include "TIniFile.h"

namespace {

using readingtest::ReadingForm;

// Checks what the form and its loader conclude from image records: which companion image becomes
// the scout, whether a page of a small CT series has only two tones, and whether an image already
// decoded can stand in for a file. The fixture starts with two images in slot 0, and its tests
// write geometry, pixels and names into the store by hand before they call the code. The last test
// uses no store and reads a settings key back from a file it writes.
class Geometry : public ReadingForm
{
protected:
    Geometry() { allocate(0, 2); }
    DataChange& image(int32_t s, int32_t i) { return *store.GetDataChange(s, i); }
};

TEST_F(Geometry, ScoutChoiceStaysWithinTheCompanionOnEveryCall)
{
    allocate(1, 3);
    for (int32_t i = 1; i <= 2; ++i) {
        image(0, i).PixelSpacing = 0.5f;
        image(0, i).RowCosines[0] = 1;
        image(0, i).ColumnCosines[1] = 1;   // axial
    }
    for (int32_t k = 1; k <= 3; ++k) {
        image(1, k).PixelSpacing = 0.5f;
        image(1, k).RowCosines[0] = 1;
        // The coronal images cut through the axial slices of slot 0, while image 1 lies parallel
        // to them, so the choice has to pass over image 1 and settle on image 2.
        image(1, k).ColumnCosines[k == 1 ? 1 : 2] = k == 1 ? 1.0f : -1.0f;   // image 1 axial, 2 and 3 coronal
    }
    const size_t entriesBefore = store.EntryCount();
    form->ChooseScoutImage(0, 1);
    EXPECT_EQ(store.GetSerieBilder(0)->ScoutImage, 2);
    form->ChooseScoutImage(0, 1);
    // Read after two calls: three entries, not six, show that the list is built anew instead of
    // being added to.
    EXPECT_EQ(image(0, 1).ScoutCandidates, (std::vector<TQVString>{"1", "2", "3"}));
    EXPECT_EQ(store.GetSerieBilder(1)->ImageCount, 3);   // the companion is intact
    EXPECT_EQ(store.EntryCount(), entriesBefore);        // no record was made by a lookup
}

TEST_F(Geometry, TwoToneCtPagesOfSmallSeriesAreDoseReports)
{
    std::strcpy(store.GetDataStruct(0, 1)->Modality, "ct");
    BITMAPHANDLE* bitmap = store.GetLeadBitmap(0, 1, 0);
    ASSERT_EQ(L_InitBitmap(bitmap, sizeof(BITMAPHANDLE), 4, 4, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(bitmap, 1), LEAD_SUCCESS);
    // Of the 16 pixels the first eight are 0 and the other eight 250, so there is no third tone.
    for (size_t k = 0; k < bitmap->Data.size(); ++k)
        bitmap->Data[k] = k < 8 ? 0 : 250;
    store.GetSerieBilder(0)->ImageCount = 8;
    form->Loader->MarkTwoToneImage(0, 1);
    EXPECT_FALSE(image(0, 1).DoseReport);   // 8 images are not examined
    store.GetSerieBilder(0)->ImageCount = 7;
    form->Loader->MarkTwoToneImage(0, 1);
    EXPECT_TRUE(image(0, 1).DoseReport);
    EXPECT_TRUE(form->Loader->IsMRCTorPT(0, 1));
}

TEST_F(Geometry, AnIdenticalDecodedImageIsFoundByNameInAnyCaseButNotWhenTurned)
{
    allocate(2, 1);
    store.GetDATA(2, 1)->SetName("/data/IMG.dcm");
    BITMAPHANDLE* source = store.GetLeadBitmap(2, 1, 0);
    ASSERT_EQ(L_InitBitmap(source, sizeof(BITMAPHANDLE), 3, 2, 8), LEAD_SUCCESS);
    ASSERT_EQ(L_AllocateBitmap(source, 1), LEAD_SUCCESS);
    BITMAPHANDLE target;
    int32_t series = -1, image_ = -1;
    EXPECT_TRUE(form->Loader->CopyIdenticalDecodedImage("/DATA/img.dcm", series, image_, 0, &target));
    EXPECT_EQ(series, 2);
    EXPECT_EQ(image_, 1);
    EXPECT_EQ(target.Width, 3);
    // After the quarter turn the image in the slot is no longer as its file gives it, so the
    // matching name alone must not be enough.
    form->Loader->RotateImageOrientation(2, 1, 90, false);
    EXPECT_FALSE(form->Loader->CopyIdenticalDecodedImage("/data/img.dcm", series, image_, 0, &target));
}

// The settings reader asks for the key without the blank; a file written
// with the blank after the key name gives its value to that request too.
TEST(OrientationDeviationKey, BothSpellingsInTheFileAreRead)
{
    devodirtest::TempFolder folder("devodir-reading");
    for (const char* line : {"OrientationCalcMaxDeviation =0.35", "OrientationCalcMaxDeviation=0.35"}) {
        const TQVString path = folder.file("RAZUzoruv.ini");
        devodirtest::writeFile(path, std::string("[Misc]\n") + line + "\n");
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Misc", "OrientationCalcMaxDeviation", ""), "0.35") << line;
    }
}

} // namespace
