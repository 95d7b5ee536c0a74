// The store half of each image step of a series load, by the loader alone:
// real files read into the slot's records with their names, the images
// not read now only named, a slot released before or during a step ending
// the load, the series' display flags, and the read-ahead around the steps.

#include "FakeArchive.h"
#include "ImageRowTestSupport.h"
#include "LoaderTestSupport.h"

#include "ImageStoreRecords.h"
#include "SeriesLoadState.h"
#include "TItemData.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using devodirtest::pydicomFile;
using loadertest::DicomText;
using Overlay = std::tuple<int32_t, int32_t, bool>;

// Runs the loader's step for single images of a series against real CT and MR files and compares
// what it returns with what the store holds. The fixture lists both files, has the loader make the
// slot's records from that list, and hands the resulting load state to the tests. They call
// ReadSerieImage with a zero-based index, while the store counts images from 1. Further tests take
// the slot away around a step, set the display flags on a read image, and nest the read-ahead
// guards.
constexpr int32_t Slot = 4;

class SerieImageStep : public loadertest::LoaderTest
{
  protected:
    SerieImageStep()
    {
        // Recording the calls in a list lets the tests check their order and number, not only that
        // they happened.
        loader.Calls.AddOverlayInfo = [this](int32_t series, int32_t image, bool print) {
            overlays.emplace_back(series, image, print);
        };
    }

    // The slot's records for a CT and an MR file, listed in that order.
    std::unique_ptr<SeriesLoadState> makeLoad(bool loadAll)
    {
        // Raised before use, so the CT file gets instance 1 and the MR file instance 2.
        int32_t instance = 0;
        for (const std::string& path : {ct, mr}) {
            seriestest::Row row;
            row.file = path;
            row.instance = std::to_string(++instance);
            seriestest::AddRow(loader.SelectedList, row);
        }
        std::unique_ptr<SeriesLoadState> load = loader.MakeSerieRecords(Slot, nullptr, &item, archive.server);
        // MakeSerieRecords can return null, which is passed on for the test to assert. The flag is
        // set here, after the records exist and before any image is read.
        if (load != nullptr)
            load->loadAll = loadAll;
        return load;
    }

    const std::string ct = pydicomFile("CT_small.dcm").string();
    const std::string mr = pydicomFile("MR_small.dcm").string();
    readingtest::FakeArchive archive;
    QVDicomDataset itemRow;
    // Takes the address of itemRow, which must therefore stay declared above it: members are built
    // in order and destroyed in reverse.
    TItemData item{&itemRow};
    std::vector<Overlay> overlays;
};

TEST_F(SerieImageStep, EveryImageIsReadIntoItsRecordsWithItsNameOverlaysAndOneMessageRound)
{
    ASSERT_TRUE(useRealLibrary());
    const std::unique_ptr<SeriesLoadState> load = makeLoad(true);
    ASSERT_NE(load, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        const std::string& path = i == 0 ? ct : mr;
        SCOPED_TRACE(path);
        // Taken anew for each image, so rounds run while the records were made or by the previous
        // image do not count.
        const int roundsBefore = messageRounds;
        const SerieImageRead read = loader.ReadSerieImage(*load, i);
        ASSERT_FALSE(read.released);
        // The step hands out the store's own records, not copies; index i belongs to image i + 1.
        EXPECT_EQ(read.record, store.GetSerieBilder(Slot));
        EXPECT_EQ(read.change, store.GetDataChange(Slot, i + 1));
        EXPECT_EQ(store.GetDATA(Slot, i + 1)->Name(), path);
        EXPECT_EQ(store.GetDataChange(Slot, i + 1)->SOPInstanceUID, DicomText(path, DCM_SOPInstanceUID))
            << "the file was read";
        EXPECT_EQ(messageRounds, roundsBefore + 1);
    }
    // Each image reports its overlays twice, first with the print flag off and then with it on.
    EXPECT_EQ(overlays,
              (std::vector<Overlay>{{Slot, 1, false}, {Slot, 1, true}, {Slot, 2, false}, {Slot, 2, true}}));
    EXPECT_EQ(load->next, 0) << "the loop's index is the shell's";
}

TEST_F(SerieImageStep, WithoutLoadAllOnlyTheFirstImageIsReadTheOthersAreNamed)
{
    ASSERT_TRUE(useRealLibrary());
    const std::unique_ptr<SeriesLoadState> load = makeLoad(false);
    ASSERT_NE(load, nullptr);
    ASSERT_FALSE(loader.ReadSerieImage(*load, 0).released);
    ASSERT_FALSE(loader.ReadSerieImage(*load, 1).released);
    EXPECT_EQ(store.GetDataChange(Slot, 1)->SOPInstanceUID, DicomText(ct, DCM_SOPInstanceUID));
    // An empty UID shows that the file was not opened, although the record already carries its
    // name.
    EXPECT_EQ(std::string(store.GetDataChange(Slot, 2)->SOPInstanceUID), "") << "read at its display";
    EXPECT_EQ(store.GetDATA(Slot, 2)->Name(), mr);
    EXPECT_EQ(overlays, (std::vector<Overlay>{{Slot, 1, false}, {Slot, 1, true}}));
}

struct ReleaseCase {
    const char* when;
    // What happens to the slot before the step, and while its messages are
    // processed.
    std::function<void(TDataMan&)> before;
    // Either function may be left empty; the test then skips that moment.
    std::function<void(TDataMan&)> duringMessages;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.when;
}

class SerieImageRelease : public SerieImageStep, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(SerieImageRelease, AReleasedSlotEndsTheLoadWithoutNewRecords)
{
    ASSERT_TRUE(useRealLibrary());
    const std::unique_ptr<SeriesLoadState> load = makeLoad(true);
    ASSERT_NE(load, nullptr);
    if (GetParam().before)
        GetParam().before(store);
    // Set only after makeLoad, because MakeSerieRecords can process messages too; a release there
    // would end the load before the step under test.
    if (GetParam().duringMessages)
        loader.Calls.ProcessMessages = [this] { GetParam().duringMessages(store); };
    devodirtest::LogCapture log;
    // Index 1 is image 2, the one that the slot with fewer images no longer has.
    const SerieImageRead read = loader.ReadSerieImage(*load, 1);
    EXPECT_TRUE(read.released);
    EXPECT_EQ(read.record, nullptr);
    EXPECT_EQ(read.change, nullptr);
    // With next equal to count, a loop running over the load's images finds none left.
    EXPECT_EQ(load->next, load->count) << "the load goes no further";
    EXPECT_EQ(log.count("LoadSerie: series 4 was released while it was loading"), 1u);
    EXPECT_EQ(store.HasDataChange(Slot, 2), nullptr) << "the records are not made again";
}

INSTANTIATE_TEST_SUITE_P(
    SerieImageStep, SerieImageRelease,
    ::testing::Values(
        ReleaseCase{"BeforeTheStep", [](TDataMan& store) { store.UnloadSeries(Slot); }, {}},
        ReleaseCase{"SlotHoldsFewerImages",
                    [](TDataMan& store) {
                        // The slot exists again but with one image, so finding a series record is
                        // not enough: the step has to notice that image 2 is beyond the count.
                        store.UnloadSeries(Slot);
                        store.AllocSeries(Slot, 1);
                        store.GetSerieBilder(Slot)->ImageCount = 1;
                    },
                    {}},
        ReleaseCase{"WhileMessagesAreProcessed", {}, [](TDataMan& store) { store.UnloadSeries(Slot); }}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.when); });

TEST_F(SerieImageStep, DisplayFlagsOfACtSeriesFollowTheSettings)
{
    ASSERT_TRUE(useRealLibrary());
    settings.scoutAllLines = false;
    settings.scoutScanlinesAllImages = true;
    const std::unique_ptr<SeriesLoadState> load = makeLoad(true);
    ASSERT_NE(load, nullptr);
    const SerieImageRead read = loader.ReadSerieImage(*load, 0);
    // A released step returns null for both pointers, so the test must stop here before they are
    // dereferenced.
    ASSERT_FALSE(read.released);
    SerieBilder& record = *read.record;
    DataChange& change = *read.change;
    // Set by hand to the opposite of scoutAllLines, so the two calls below can be told apart: the
    // first leaves it true, the second turns it false.
    record.ShowAllScoutLines = true;

    // This call comes first on the same records; ShareChanges is still false after it, which
    // proves that the later true comes from the first-image call.
    EXPECT_FALSE(loader.SetSerieDisplayFlags(record, change, Slot, false)) << "not the first image";
    EXPECT_TRUE(change.FollowsSeriesChanges);
    EXPECT_FALSE(record.ShareChanges);
    EXPECT_TRUE(record.ShowAllScoutLines) << "left to the first image";
    EXPECT_TRUE(record.ShowAnnotationLegend);
    EXPECT_TRUE(record.ShowOverlayPlanes);
    EXPECT_TRUE(record.ShowPRGraphics);

    EXPECT_TRUE(loader.SetSerieDisplayFlags(record, change, Slot, true))
        << "the viewer shows its scout inset";
    EXPECT_TRUE(record.ShareChanges);
    EXPECT_FALSE(record.ShowAllScoutLines);
    EXPECT_TRUE(record.ShowScoutLines);
}

TEST_F(SerieImageStep, TheReadAheadRunsForALoadOfEveryImageAndGivesTheOuterOneBack)
{
    ASSERT_TRUE(useRealLibrary());
    std::unique_ptr<SeriesLoadState> load = makeLoad(true);
    ASSERT_NE(load, nullptr);
    {
        // The guard puts its read-ahead into the loader when built and restores the previous
        // pointer when its scope ends, so guards must end in the reverse order of their making.
        const SeriesLoader::SerieReadAhead readAhead(loader, *load, load->count);
        ASSERT_NE(loader.SeriesReadAhead, nullptr);
        // Remembered to show that the inner guard puts back this very object and not merely some
        // read-ahead.
        FileReadAhead* const outer = loader.SeriesReadAhead;
        {
            const SeriesLoader::SerieReadAhead nested(loader, *load, load->count);
            EXPECT_NE(loader.SeriesReadAhead, outer);
        }
        EXPECT_EQ(loader.SeriesReadAhead, outer);
    }
    // Nothing was installed before the outer guard, so null is what it restores.
    EXPECT_EQ(loader.SeriesReadAhead, nullptr);

    load->loadAll = false;
    // The count is still 2 here; loadAll alone decides that no read-ahead is installed.
    const SeriesLoader::SerieReadAhead firstOnly(loader, *load, load->count);
    EXPECT_EQ(loader.SeriesReadAhead, nullptr) << "one image is read now: nothing to read ahead";
}

} // namespace
