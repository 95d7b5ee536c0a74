// Series objects, the study's device name and the mammography views, fetched
// from the fake archive or read from local files.

#include "StudyTreeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using devodirtest::pydicomFile;
using devodirtest::readFile;
using studytree::BlockOf;
using studytree::MammoHeader;
using studytree::WriteMammo;

namespace {

// Exercises three loader calls that fill in tree rows from image headers: FetchSeriesDatasets
// keeps a series' objects, FetchStudyDeviceName writes the study's device name, and ReadMammoViews
// writes view, side, orientation, mark and time of each series. The written elements double as
// done marks, so a later call skips a row that has them. For studies in the archive the tests lay
// out answers in the fake beforehand and then check what was requested and taken; local studies
// are read from their files. An answer is used up when it is taken, so a second fetch of the same
// file needs a new one.
const std::string CtSmallPath = pydicomFile("CT_small.dcm").string();
const std::string MrSmall = pydicomFile("MR_small.dcm").string();

class SeriesHeaderFetch : public studytree::StudyTreeForm
{
protected:
    // The five values of a series row ReadMammoViews writes.
    struct Views
    {
        std::string view, side, orientation, mark, time;
        bool operator==(const Views&) const = default;
        // gtest prints the values with this when a comparison of two Views fails.
        friend std::ostream& operator<<(std::ostream& os, const Views& v)
        {
            return os << "[" << v.view << "|" << v.side << "|" << v.orientation << "|" << v.mark << "|" << v.time
                      << "]";
        }
    };
    // An absent element and an empty one are not told apart here, so the tests ask has() as well
    // where the difference counts.
    Views views(TElTreeItem* series)
    {
        return {text(series, 0x9913, 0x1074), text(series, 0x9913, 0x1075), text(series, 0x9913, 0x1076),
                text(series, 0x9913, 0x1077), text(series, 0x0008, 0x0033)};
    }

    // A local study (not in the navigator's patient tree) of one series over
    // a generated mammogram.
    TElTreeItem* localMammoSeries(const MammoHeader& header)
    {
        // The counter gives each call its own file, so a second mammogram in the same test does
        // not overwrite the first.
        const std::string path = folder.file("mammo" + std::to_string(++files) + ".dcm");
        WriteMammo(path, header);
        TElTreeItem* study = addStudy(addPatient(), "2.25.4242", false);
        // Only the series is returned; callers reach its study through Parent(), which is what
        // ReadMammoViews takes.
        return addSeries(study, {path});
    }

    int files = 0;
};

// One header and the row values expected from it. There is no field for the magnification mark,
// since the check for it is off in these cases and the mark has to stay empty.
struct HeaderViewCase
{
    const char* name;
    MammoHeader header;
    std::string view, side, orientation, time;
};

// Lets gtest name the case in its messages instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const HeaderViewCase& c) { return os << c.name; }

class MammoViewRules : public SeriesHeaderFetch, public ::testing::WithParamInterface<HeaderViewCase>
{
};

} // namespace

TEST_P(MammoViewRules, RowGetsTheImagesViewSideOrientationAndTime)
{
    const HeaderViewCase& c = GetParam();
    // Both settings are globals and are set here so that no earlier test decides the outcome.
    ReplaceMammoSeriesDescription = false;
    CheckMammoEnlargement = false;
    TElTreeItem* series = localMammoSeries(c.header);
    form->Loader->ReadMammoViews(series->Parent());
    EXPECT_EQ(views(series), (Views{c.view, c.side, c.orientation, "", c.time}));
    // With replacing off the row gets no series description, not even in the cases whose image has
    // one.
    EXPECT_FALSE(has(series, 0x0008, 0x103E));
}

// The cases fix which source wins. A view such as RCC gives side R and, from its third letter on,
// orientation C, but an explicit laterality L is kept over that R. LM begins with L and still
// names no side. A patient orientation gives the opposite side: A\R means L, and P\L means R. The
// processing text is read only while view or side is open; then RECHTS CC turns the view XX into
// CC and gives R. "PREMIUM RE" must not pass for a side.
INSTANTIATE_TEST_SUITE_P(
    Cases, MammoViewRules,
    ::testing::Values(
        HeaderViewCase{"ViewRccGivesSideAndOrientation", {.view = "RCC"}, "RCC", "R", "C", ""},
        HeaderViewCase{"LateromedialViewNamesNoSide", {.view = "LM"}, "LM", "", "", ""},
        HeaderViewCase{"LateralityKeptOverTheView", {.view = "RCC", .laterality = "L"}, "RCC", "L", "C", ""},
        HeaderViewCase{"ImageLateralityWhenLateralityEmpty", {.view = "CC", .imageLaterality = "R"}, "CC", "R", "", ""},
        HeaderViewCase{"ProtocolWithCcAndMloGivesCc", {.protocol = "CC MLO"}, "CC", "", "", ""},
        HeaderViewCase{"ProtocolMloGivesMlo", {.protocol = "MLO links"}, "MLO", "", "", ""},
        HeaderViewCase{"ProtocolBlankRBlankGivesR", {.view = "CC", .protocol = "MAMMO R BEIDS"}, "CC", "R", "", ""},
        HeaderViewCase{"OrientationWithRGivesL", {.view = "CC", .orientation = "A\\R"}, "CC", "L", "A\\R", ""},
        HeaderViewCase{"OrientationWithLGivesR", {.view = "CC", .orientation = "P\\L"}, "CC", "R", "P\\L", ""},
        HeaderViewCase{"SeriesDescriptionLiAndMloGivesLAtStepSeven", {.seriesDescription = "LINKS MLO"}, "MLO", "L", "",
                 ""},
        HeaderViewCase{"SeriesDescriptionRccGivesR", {.seriesDescription = "RCC"}, "CC", "R", "", ""},
        HeaderViewCase{"StudyDescriptionGivesTheView", {.studyDescription = "Mammo CC"}, "CC", "", "", ""},
        HeaderViewCase{"ProcessingPremiumReNamesNoSide", {.processing = "PREMIUM RE"}, "", "", "", ""},
        HeaderViewCase{"ProcessingRightCcReplacesTheView", {.view = "XX", .processing = "RECHTS CC"}, "CC", "R", "", ""},
        HeaderViewCase{"ProcessingNotReadWhenViewAndSideKnown",
                 {.view = "MLO", .laterality = "L", .processing = "RECHTS CC"}, "MLO", "L", "", ""},
        HeaderViewCase{"ContentTimeFirst", {.view = "CC", .contentTime = "101010", .acquisitionTime = "090909"}, "CC", "",
                 "", "101010"},
        HeaderViewCase{"AcquisitionTimeWithoutContentTime", {.view = "CC", .acquisitionTime = "090909"}, "CC", "", "",
                 "090909"}),
    [](const ::testing::TestParamInfo<HeaderViewCase>& info) { return std::string(info.param.name); });

TEST_F(SeriesHeaderFetch, MissingSeriesDescriptionBecomesViewAndOrientationWhenReplacing)
{
    ReplaceMammoSeriesDescription = true;
    CheckMammoEnlargement = false;
    TElTreeItem* series = localMammoSeries({.view = "RCC"});
    form->Loader->ReadMammoViews(series->Parent());
    // The text is the view, a blank and the orientation: RCC and C give "RCC C".
    EXPECT_EQ(text(series, 0x0008, 0x103E), "RCC C");

    // Here the image has a description, so the row is left without one although replacing is on.
    TElTreeItem* described = localMammoSeries({.view = "RCC", .seriesDescription = "Rechts"});
    form->Loader->ReadMammoViews(described->Parent());
    EXPECT_FALSE(has(described, 0x0008, 0x103E)) << "a description of the image's own is not replaced";
}

TEST_F(SeriesHeaderFetch, MagnificationMarkOnlyWhenCheckedAndFound)
{
    ReplaceMammoSeriesDescription = false;
    // The same two images are read with the check on and off; only the enlarged one with the check
    // on may get the mark "1".
    for (const bool check : {true, false}) {
        CheckMammoEnlargement = check;
        // The word in the image comments is what marks the image as enlarged; the other series
        // carries an unrelated comment as the counterpart.
        TElTreeItem* enlarged = localMammoSeries({.view = "CC", .comments = "Vergroesserung 1.8"});
        TElTreeItem* plain = localMammoSeries({.view = "CC", .comments = "Kontrolle"});
        form->Loader->ReadMammoViews(enlarged->Parent());
        form->Loader->ReadMammoViews(plain->Parent());
        EXPECT_EQ(text(enlarged, 0x9913, 0x1077), check ? "1" : "") << check;
        EXPECT_EQ(text(plain, 0x9913, 0x1077), "") << check;
    }
}

TEST_F(SeriesHeaderFetch, TreeIsSortedAgainAtEveryLevelAfterTheViews)
{
    std::vector<std::pair<std::string, std::string>> compared;
    // The tree leaves the order to this handler, which compares the item texts.
    tree.OnCompareItems = [&](TElTree*, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        compared.emplace_back(a->Text(), b->Text());
        result = a->Text().compare(b->Text());
    };
    const std::string path = folder.file("mammo.dcm");
    WriteMammo(path, {.view = "CC"});
    TElTreeItem* study = addStudy(addPatient(), "2.25.4242", false);
    // B is added before A, so the expected order can only come from sorting after the views were
    // read.
    TElTreeItem* second = addSeries(study, {path}, "MG", "B");
    TElTreeItem* first = addSeries(study, {path}, "MG", "A");
    form->Loader->ReadMammoViews(study);
    EXPECT_EQ(study->Child(0), first);
    EXPECT_EQ(study->Child(1), second);
    EXPECT_EQ(views(first).view, "CC");
    EXPECT_EQ(views(second).view, "CC");
}

// ---- done marks ---------------------------------------------------------------

TEST_F(SeriesHeaderFetch, DoneMarksStopTheFetchesBeforeListing)
{
    TElTreeItem* fetched = addSeries(addStudy(addPatient()), {"pr1"}, "PR");
    // This element set to "1" says that the objects of the series were already fetched.
    seriestest::putText(*rowOf(fetched), 0x9917, 0x1058, "1");
    TElTreeItem* study = addStudy(addPatient());
    // An empty device name counts as well: the presence of the element is the mark, not its value.
    // Otherwise a study whose images name no device would be fetched on each call.
    seriestest::putText(*rowOf(study), 0x0008, 0x1090, "");
    TElTreeItem* read = addSeries(study, {"mg1"});
    seriestest::putText(*rowOf(read), 0x9913, 0x1074, "CC");
    // A row left in the list shows that nothing listed a series.
    seriestest::AddRow(form->Loader->SelectedList, seriestest::Row{});

    form->Loader->FetchSeriesDatasets(fetched);
    form->Loader->FetchStudyDeviceName(study);
    form->Loader->ReadMammoViews(study);

    EXPECT_TRUE(archive.control.added.empty());
    EXPECT_TRUE(archive.data.asked.empty());
    EXPECT_EQ(form->Loader->SelectedList.size(), 1u);
    EXPECT_TRUE(dataOf(fetched)->PresentationStates.empty());
    EXPECT_EQ(text(study, 0x0008, 0x1090), "");
    EXPECT_EQ(text(read, 0x9913, 0x1074), "CC");
}

TEST_F(SeriesHeaderFetch, SeriesWithoutImagesIsMarkedEmptyAndUnchecked)
{
    TElTreeItem* study = addStudy(addPatient());
    // Without any image there is nothing to request. The series is flagged empty and loses its
    // check mark, but gets no view element, so it does not look like a series that was read.
    TElTreeItem* series = addSeries(study, {});
    form->Loader->ReadMammoViews(study);
    EXPECT_TRUE(dataOf(series)->IsEmpty());
    EXPECT_FALSE(series->Checked());
    EXPECT_FALSE(has(series, 0x9913, 0x1074));
    EXPECT_TRUE(archive.control.added.empty());
}

// ---- the archive --------------------------------------------------------------

TEST_F(SeriesHeaderFetch, SeriesObjectsAreAskedForInListOrderAndKept)
{
    TElTreeItem* series = addSeries(addStudy(addPatient()), {"a/1", "a/2", "a/3"}, "PR");
    // The same file answers all three requests; the test is about their order and number, not
    // about different contents.
    const std::string bytes = readFile(CtSmallPath);
    for (const char* id : {"a/1", "a/2", "a/3"})
        answer(id, BlockOf(bytes));

    form->Loader->FetchSeriesDatasets(series);

    // These requests carry no byte count after the name, unlike those of the header reads below,
    // because the objects are wanted whole.
    EXPECT_EQ(archive.control.added, (std::vector<TQVString>{"a/1", "a/2", "a/3"}));
    // Each file is peeked at and then taken before the next one is looked at, which keeps the
    // objects in list order.
    EXPECT_EQ(archive.data.asked, (std::vector<TQVString>{"a/1 peek", "a/1 take", "a/2 peek", "a/2 take",
                                                          "a/3 peek", "a/3 take"}));
    ASSERT_EQ(dataOf(series)->PresentationStates.size(), 3u);
    for (IQVDataset* object : dataOf(series)->PresentationStates)
        EXPECT_EQ(object->getElementValue(QVTagAddress(0x0008, 0x1090, 0)), "RHAPSODE");
    EXPECT_EQ(text(series, 0x9917, 0x1058), "1");
    // The second element is the failure mark; it must be absent after a complete fetch.
    EXPECT_FALSE(has(series, 0x9917, 0x1059));
    EXPECT_FALSE(dataOf(series)->IsEmpty());

    // The record of the first round is cleared so that anything in it afterwards comes from the
    // second call, which the done mark has to stop.
    archive.data.asked.clear();
    form->Loader->FetchSeriesDatasets(series);
    EXPECT_TRUE(archive.data.asked.empty()) << "fetched once";
}

TEST_F(SeriesHeaderFetch, DeviceNameAndViewsAskForTheStartOfTheFirstImageOnly)
{
    TElTreeItem* study = addStudy(addPatient());
    TElTreeItem* series = addSeries(study, {"m/1", "m/2"});
    const std::string path = folder.file("big.dcm");
    // A 600 x 600 image: its first 120000 bytes cut the pixel data.
    ASSERT_GT(WriteMammo(path, {.view = "LMLO", .protocol = "Vergroesserung", .size = 600}), 700000u);
    // The file has more than 700000 bytes, so the 120000 served below are less than a fifth of it.
    // The header values must still be readable from a dataset that breaks off within its pixel
    // data.
    const std::string bytes = readFile(path);
    // The number after the bar is the count of bytes asked for, and the block is cut to the same
    // length.
    answer("m/1|120000", BlockOf(bytes, 120000));

    form->Loader->FetchStudyDeviceName(study);
    EXPECT_EQ(archive.control.added, (std::vector<TQVString>{"m/1|120000"}));
    EXPECT_TRUE(has(study, 0x0008, 0x1090));
    EXPECT_EQ(text(study, 0x0008, 0x1090), "") << "neither model nor manufacturer";

    // The first answer was used up by the device name fetch, so the views need their own.
    answer("m/1|120000", BlockOf(bytes, 120000));
    archive.control.added.clear();
    form->Loader->ReadMammoViews(study);
    EXPECT_EQ(archive.control.added, (std::vector<TQVString>{"m/1|120000"}));
    // LMLO gives side L and, from the third letter on, orientation LO.
    EXPECT_EQ(views(series), (Views{"LMLO", "L", "LO", "", ""}));
}

TEST_F(SeriesHeaderFetch, FilesTheArchiveCannotDeliverLeaveFailureMarks)
{
    // Both markers stand in place of a block and must be treated alike, so the whole sequence runs
    // once for each.
    for (const intptr_t marker : {HDO_FAILED, HDO_NO_CONTENT}) {
        TElTreeItem* study = addStudy(addPatient());
        TElTreeItem* objects = addSeries(study, {"p/1", "p/2"}, "PR");
        // Only the first file gets an answer. Its failure ends the fetch of the series, and p/2 is
        // not needed for the marks.
        answer("p/1", HdoMarker(marker));
        form->Loader->FetchSeriesDatasets(objects);
        // A failed fetch is marked done as well as failed, so it is not tried again on the next
        // call.
        EXPECT_EQ(text(objects, 0x9917, 0x1058), "1") << marker;
        EXPECT_EQ(text(objects, 0x9917, 0x1059), "1") << marker;
        EXPECT_TRUE(dataOf(objects)->PresentationStates.empty());

        TElTreeItem* mammoStudy = addStudy(addPatient());
        TElTreeItem* first = addSeries(mammoStudy, {"f/1"});
        TElTreeItem* later = addSeries(mammoStudy, {"f/2"});
        answer("f/1|120000", HdoMarker(marker));
        form->Loader->FetchStudyDeviceName(mammoStudy);
        // The failure leaves an empty device name, which stops further fetches just as a real name
        // does.
        EXPECT_TRUE(has(mammoStudy, 0x0008, 0x1090)) << marker;
        EXPECT_EQ(text(mammoStudy, 0x0008, 0x1090), "");

        answer("f/1|120000", HdoMarker(marker));   // -4 was taken with its answer
        // The device name fetch has already entered the same request, so the record is cleared to
        // show what ReadMammoViews asks for.
        archive.control.added.clear();
        form->Loader->ReadMammoViews(mammoStudy);
        EXPECT_EQ(archive.control.added, (std::vector<TQVString>{"f/1|120000"})) << "the pass ends at the failure";
        // The failed series gets its elements with empty values and counts as read, while the
        // series after it stays untouched.
        EXPECT_TRUE(has(first, 0x9913, 0x1074));
        EXPECT_EQ(views(first), (Views{}));
        EXPECT_TRUE(has(first, 0x0008, 0x0033));
        EXPECT_FALSE(has(later, 0x9913, 0x1074));

        const std::string path = folder.file("later.dcm");
        WriteMammo(path, {.view = "RCC"});
        answer("f/2|120000", BlockOf(readFile(path)));
        ReplaceMammoSeriesDescription = false;
        // The second pass skips f/1 because of its empty view element and goes on to f/2, for
        // which an answer is now there.
        form->Loader->ReadMammoViews(mammoStudy);
        EXPECT_EQ(views(later).view, "RCC") << "read on the next call";
        // Both rounds use the same file names, so leftover answers must not reach the next marker.
        archive.data.answers.clear();
    }
}

TEST_F(SeriesHeaderFetch, WaitEndsAtTheLimitWithoutMarks)
{
    // A short limit keeps the test quick, since no answer ever comes for these files.
    form->Loader->ArchiveWaitLimitMs = 250;
    TElTreeItem* study = addStudy(addPatient());
    TElTreeItem* objects = addSeries(study, {"never/1"}, "PR");
    TElTreeItem* mammo = addSeries(study, {"never/2"});
    devodirtest::LogCapture log;

    form->Loader->FetchSeriesDatasets(objects);
    // A timeout differs from a failure: neither mark is written, so a later call asks again.
    EXPECT_FALSE(has(objects, 0x9917, 0x1058));
    EXPECT_FALSE(has(objects, 0x9917, 0x1059));
    EXPECT_EQ(log.count("No answer for never/1 within 250 ms"), 1u);

    form->Loader->FetchStudyDeviceName(study);
    EXPECT_FALSE(has(study, 0x0008, 0x1090));
    form->Loader->ReadMammoViews(study);
    EXPECT_FALSE(has(mammo, 0x9913, 0x1074));
    // The wait has to keep processing messages, or the program would stand still until the limit
    // is reached.
    EXPECT_GT(messageRounds, 0) << "messages ran while waiting";
}

TEST_F(SeriesHeaderFetch, StopDuringTheFetchWritesNothingAndFreesTheBlock)
{
    TElTreeItem* study = addStudy(addPatient());
    TElTreeItem* objects = addSeries(study, {"s/1"}, "PR");
    TElTreeItem* mammo = addSeries(study, {"s/2"});
    const std::string bytes = readFile(CtSmallPath);
    // Good answers are ready for both files, so missing results can only be due to the stop flag.
    answer("s/1", BlockOf(bytes));
    answer("s/2|120000", BlockOf(bytes));
    // The flag comes while the file is taken: the block arrives and must go.
    archive.data.onAsk = [](const TQVString&) { StopFlag = true; };

    form->Loader->FetchSeriesDatasets(objects);
    form->Loader->FetchStudyDeviceName(study);
    // The flag is still set from the fetches before. It is cleared so that ReadMammoViews starts
    // normally and meets the stop in the middle of its own fetch.
    StopFlag = false;
    form->Loader->ReadMammoViews(study);

    // A stopped fetch leaves no marks, as with a timeout, so the rows remain open for a later
    // call.
    EXPECT_FALSE(has(objects, 0x9917, 0x1058));
    EXPECT_TRUE(dataOf(objects)->PresentationStates.empty());
    EXPECT_FALSE(has(study, 0x0008, 0x1090));
    EXPECT_FALSE(has(mammo, 0x9913, 0x1074));
}

// ---- local files --------------------------------------------------------------

TEST_F(SeriesHeaderFetch, DeviceNamesOfLocalStudiesFromRealFiles)
{
    for (const auto& [path, model] : {std::pair{CtSmallPath, "RHAPSODE"}, std::pair{MrSmall, "MRT50H1"}}) {
        // Reading up to 120000 bytes must accept a file that ends sooner instead of taking the
        // short read for a failure.
        ASSERT_LT(readFile(path).size(), 120000u) << "a file shorter than the partial read";
        // The last argument keeps the study out of the navigator's patient tree, which makes it a
        // local one.
        TElTreeItem* study = addStudy(addPatient(), "2.25.1", false);
        addSeries(study, {path}, "CT");
        form->Loader->FetchStudyDeviceName(study);
        EXPECT_EQ(text(study, 0x0008, 0x1090), model);
    }
    EXPECT_TRUE(archive.control.added.empty()) << "local studies are read from their files";
}

TEST_F(SeriesHeaderFetch, LocalPrefixOfALargeImageGivesItsHeaderValues)
{
    ReplaceMammoSeriesDescription = false;
    CheckMammoEnlargement = false;
    // At 600 x 600 the file is longer than the partial read, so the values have to come from a
    // dataset cut off in its pixel data, here without the archive.
    TElTreeItem* series = localMammoSeries({.view = "RCC", .contentTime = "121314", .size = 600});
    form->Loader->ReadMammoViews(series->Parent());
    EXPECT_EQ(views(series), (Views{"RCC", "R", "C", "", "121314"}));
}

TEST_F(SeriesHeaderFetch, LocalFilesThatCannotBeReadAreFailedFetches)
{
    TElTreeItem* study = addStudy(addPatient(), "2.25.1", false);
    // The path is in the list but no such file was written.
    TElTreeItem* objects = addSeries(study, {folder.file("missing.dcm")}, "PR");
    form->Loader->FetchSeriesDatasets(objects);
    EXPECT_EQ(text(objects, 0x9917, 0x1059), "1");
    form->Loader->FetchStudyDeviceName(study);
    // The device name element is written although no file could be opened, so the study is not
    // tried again.
    EXPECT_TRUE(has(study, 0x0008, 0x1090));

    const std::string empty = folder.file("empty.dcm");
    // A file of zero bytes can be opened but holds no header. The result is the same as for a
    // failed fetch: the view element is there and all five values are empty.
    devodirtest::writeFile(empty, "");
    TElTreeItem* mammo = addSeries(addStudy(addPatient(), "2.25.2", false), {empty});
    form->Loader->ReadMammoViews(mammo->Parent());
    EXPECT_TRUE(has(mammo, 0x9913, 0x1074));
    EXPECT_EQ(views(mammo), (Views{}));
}

TEST_F(SeriesHeaderFetch, LocalSeriesObjectsAreReadWhole)
{
    TElTreeItem* series = addSeries(addStudy(addPatient(), "2.25.1", false), {CtSmallPath, MrSmall}, "PR");
    form->Loader->FetchSeriesDatasets(series);
    ASSERT_EQ(dataOf(series)->PresentationStates.size(), 2u);
    // The list holds the general dataset interface; the cast gives access to the DCMTK dataset
    // behind it, whose pixel data is looked at below.
    const auto* ct = dynamic_cast<QVDicomDataset*>(dataOf(series)->PresentationStates.front());
    ASSERT_NE(ct, nullptr);
    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    // The array belongs to the dataset and is not freed here.
    EXPECT_TRUE(ct->getDcmDataset()->findAndGetUint16Array(DCM_PixelData, pixels, &count).good());
    // The full 128 x 128 image has 16384 values, so a smaller count would show that the object was
    // cut off on reading.
    EXPECT_EQ(count, 128u * 128u);
}
