// Real DICOM files read into a store of the test's own by the loader alone,
// through the real imaging library; the values are read again with DCMTK.

#include "LoaderTestSupport.h"

#include "GlobalMemory.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <string>

namespace {

using loadertest::LoaderTest;
using loadertest::DicomText;

class SeriesRead : public LoaderTest
{
protected:
    // Slot 0 gets room for two images. Images count from 1 and slots from 0, so the calls below
    // address images 1 and 2.
    SeriesRead() { allocate(0, 2); }
};

TEST_F(SeriesRead, TwoFilesBecomeTheImagesOfTheSlotWithTheirHeaderValues)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    const std::string mr = devodirtest::pydicomFile("MR_small.dcm").string();

    EXPECT_EQ(loader.BildInSpeicher(ct, false, 0, 1, false), 0);
    EXPECT_EQ(loader.BildInSpeicher(mr, false, 0, 2, false), 0);

    for (const auto& [image, path] : {std::pair{1, ct}, std::pair{2, mr}}) {
        SCOPED_TRACE(path);
        // The return value 0 is not proof of a picture, since a file that does not exist returns 0
        // as well; only the object in the store tells.
        EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, image)));
        EXPECT_EQ(store.GetDATA(0, image)->Name(), path);
        const DataChange& change = *store.GetDataChange(0, image);
        EXPECT_EQ(change.SOPInstanceUID, DicomText(path, DCM_SOPInstanceUID));
        EXPECT_EQ(change.StudyInstanceUID, DicomText(path, DCM_StudyInstanceUID));
        // The record keeps rows and columns as numbers, so they are turned into text to compare
        // with what DCMTK reads from the header.
        EXPECT_EQ(TQVString(change.Rows), DicomText(path, DCM_Rows));
        EXPECT_EQ(TQVString(change.Columns), DicomText(path, DCM_Columns));
        EXPECT_GT(change.PixelSpacing, 0.0f);
        EXPECT_EQ(store.GetControlStruct(0, image)->Source, 0);   // read from its file
        ASSERT_EQ(change.WindowTexts.size(), 1u);
    }
    // The series record takes the last image's series values.
    EXPECT_EQ(store.GetSerieBilder(0)->SeriesInstanceUID, DicomText(mr, DCM_SeriesInstanceUID));
    // Every image asked the layer above for its presentation states.
    ASSERT_EQ(statesAskedFor.size(), 2u);
    // The requests come in the order of the reads, the CT first.
    EXPECT_EQ(statesAskedFor[0].second, DicomText(ct, DCM_SOPInstanceUID));
    EXPECT_EQ(statesAskedFor[1].second, DicomText(mr, DCM_SOPInstanceUID));
    // Nothing waited for the archive.
    EXPECT_EQ(messageRounds, 0);
}

TEST_F(SeriesRead, AFileLoadedInAnotherSlotIsTakenOverInsteadOfReadAgain)
{
    ASSERT_TRUE(useRealLibrary());
    // The second slot must exist before anything is loaded into it; slot 0 keeps its own images.
    allocate(2, 1);
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    // The first read has to succeed, because the second call finds its object through it.
    ASSERT_EQ(loader.BildInSpeicher(ct, false, 0, 1, false), 0);

    ASSERT_EQ(loader.BildInSpeicher(ct, false, 2, 1, false), 0);

    EXPECT_TRUE(IsRealHdo(store.PeekHDO(2, 1)));
    // Source 1 marks an object taken over from another slot, 0 one that was read from its file.
    EXPECT_EQ(store.GetControlStruct(2, 1)->Source, 1);
    EXPECT_EQ(store.GetCWStruct(2, 1)->Shared, 1);
    EXPECT_EQ(store.GetDataChange(2, 1)->SOPInstanceUID, store.GetDataChange(0, 1)->SOPInstanceUID);
}

TEST_F(SeriesRead, WithoutCloningEveryFileIsReadFromItsOwnFile)
{
    ASSERT_TRUE(useRealLibrary());
    // The steps are those of the test above with only this setting changed, so the different
    // Source below comes from it alone.
    settings.allowCloneHDO = false;   // the loader reads the setting where it is kept
    allocate(2, 1);
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_EQ(loader.BildInSpeicher(ct, false, 0, 1, false), 0);

    ASSERT_EQ(loader.BildInSpeicher(ct, false, 2, 1, false), 0);

    EXPECT_EQ(store.GetControlStruct(2, 1)->Source, 0);
    // The second read leaves the object of the first slot in place.
    EXPECT_TRUE(IsRealHdo(store.PeekHDO(0, 1)));
}

TEST_F(SeriesRead, AReconstructedImageIsComputedByTheLayerAboveAndFailsWithoutAnObject)
{
    allocate(4, 1);
    SerieBilder* record = store.GetSerieBilder(4);
    // This flag sends the image to the layer above instead of to a file, so the empty path does no
    // harm. The call arrives with slot 4 and image 1, and -1 reports that no object came of it.
    record->IsReconstructed = true;
    record->SourceSeries = 0;

    EXPECT_EQ(loader.BildInSpeicher("", false, 4, 1, false), -1);

    ASSERT_EQ(reconstructed.size(), 1u);
    EXPECT_EQ(reconstructed[0], std::make_pair(4, 1));
    EXPECT_TRUE(statesAskedFor.empty());
}

TEST_F(SeriesRead, AFileThatIsNotThereLeavesTheImageWithoutAnObject)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string missing = devodirtest::pydicomFile("no-such-file.dcm").string();

    // A missing file is not reported by the result; a caller has to look at the object in the
    // store. The image's record stays usable, with a frame count of 1.
    EXPECT_EQ(loader.BildInSpeicher(missing, false, 0, 1, false), 0);

    EXPECT_FALSE(IsRealHdo(store.PeekHDO(0, 1)));
    EXPECT_EQ(store.GetDataChange(0, 1)->FrameCount, 1);
}

TEST_F(LoaderTest, NoImageStoreGivesAnErrorAndReadsNothing)
{
    // Without a store both lookups answer null and no presentation states are asked for.
    storeSlot = nullptr;
    EXPECT_EQ(loader.BildInSpeicher(devodirtest::pydicomFile("CT_small.dcm").string(), false, 0, 1, false), 0);
    EXPECT_EQ(loader.FindDecodedObject("x.dcm", true), nullptr);
    EXPECT_EQ(loader.getHDOfromCache("x.dcm", false), nullptr);
    EXPECT_TRUE(statesAskedFor.empty());
}

TEST_F(LoaderTest, ADecodedObjectInTheCacheIsFoundByItsFileName)
{
    allocate(0, 1);
    // The contents of the block never matter here; the lookups are compared by handle alone.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    // With the setting off the cache does not take the block, so it still belongs to the test and
    // can be offered again below.
    loader.addtoHDOCache("a.dcm", block, 1, 0);
    EXPECT_EQ(loader.FindDecodedObject("a.dcm", true), nullptr);   // CacheMammos off: nothing is kept
    settings.cacheMammos = true;   // read where it is kept, at every use
    loader.addtoHDOCache("a.dcm", block, 1, 0);

    // A look that shares leaves the entry; a take removes it and hands it over.
    EXPECT_EQ(loader.FindDecodedObject("a.dcm", true), block);
    // Passing false removes the entry and makes the caller the owner, which is why the next take
    // of the same name finds nothing.
    const HGLOBAL taken = loader.FindDecodedObject("a.dcm", false);
    EXPECT_EQ(taken, block);
    EXPECT_EQ(loader.FindDecodedObject("a.dcm", false), nullptr);
    EXPECT_EQ(loader.FindDecodedObject("b.dcm", true), nullptr);
    // The test owns the block only since the take; freeing it after a shared look would have left
    // a dead handle in the cache.
    GlobalFree(taken);
}

} // namespace
