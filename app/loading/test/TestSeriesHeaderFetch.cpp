// Series objects and a study's device name read from local files by the
// loader alone: the image list comes from the loader's list call, the files
// from the disc; a file that is not DICOM or not there is kept or marked.

#include "../../imagestore/test/ApplicationTestSupport.h"
#include "ConvertedDicom.h"
#include "DcmtkLogRoute.h"
#include "FakeArchive.h"
#include "ImageRowTestSupport.h"
#include "LoaderTestSupport.h"

#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TElTree.h"
#include "TItemData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using devodirtest::pydicomFile;

class HeaderFetch : public loadertest::LoaderTest
{
protected:
    HeaderFetch()
    {
        readingtest::application();
        tree = std::make_unique<TElTree>();
        useRealLibrary();
        loader.Calls.DataServer = [this](const TQVString& name) -> QVIODServer* {
            return name == archive.server.name ? &archive.server : nullptr;
        };
        loader.Calls.ListSeries = [this](TItemData* item) {
            listed.push_back(item);
            loader.SelectedList.clear();
            for (const std::string& file : files[item]) {
                seriestest::Row row;
                row.file = file;
                seriestest::AddRow(loader.SelectedList, row);
            }
        };
        study = addStudy();
    }

    TElTreeItem* addStudy()
    {
        TElTreeItem* item = tree->Items().AddChild(nullptr, "Study");
        record(item)->SetStudy(1);
        return item;
    }

    // A local item's record over a row of the fixture's.
    TItemData* record(TElTreeItem* item)
    {
        rows.push_back(std::make_unique<QVDicomDataset>());
        records.push_back(std::make_unique<TItemData>(rows.back().get()));
        TItemData* data = records.back().get();
        data->SetNavigatorItem(0);
        data->SetServerName(archive.server.name);
        item->Data = data;
        return data;
    }

    TElTreeItem* addSeries(const std::vector<std::string>& references) { return addSeries(study, references); }
    TElTreeItem* addSeries(TElTreeItem* parent, const std::vector<std::string>& references)
    {
        TElTreeItem* item = tree->Items().AddChild(parent, "Series");
        item->SetShowCheckBox(true);
        item->SetChecked(true);
        TItemData* data = record(item);
        data->SetSeries(1);
        files[data] = references;
        return item;
    }

    static TItemData* dataOf(TElTreeItem* item) { return static_cast<TItemData*>(item->Data); }
    static TQVString text(TElTreeItem* item, uint16_t group, uint16_t element)
    {
        return dataOf(item)->GetDataset()->getElementValue(QVTagAddress(group, element, 0));
    }

    readingtest::FakeArchive archive;
    std::vector<std::unique_ptr<IQVDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> records;
    std::unique_ptr<TElTree> tree;   // made once the application is there
    TElTreeItem* study = nullptr;
    std::map<TItemData*, std::vector<std::string>> files;
    std::vector<TItemData*> listed;
    devodirtest::TempFolder folder{"devodir-header-fetch"};
};

TEST_F(HeaderFetch, TheStudyGetsTheDeviceNameOfItsFirstImageFromTheDisc)
{
    TElTreeItem* series = addSeries({pydicomFile("CT_small.dcm").string(), pydicomFile("MR_small.dcm").string()});
    loader.FetchStudyDeviceName(study);
    EXPECT_EQ(listed, (std::vector<TItemData*>{dataOf(series)}));
    EXPECT_EQ(text(study, 0x0008, 0x1090), "RHAPSODE");
    EXPECT_FALSE(dataOf(study)->IsEmpty());
    EXPECT_TRUE(archive.control.added.empty()) << "a local study asks no archive";
}

// A series whose images are cached (a disc's or a folder's series) is not
// listed for its first file: the list copies every row, hundreds of
// thousands on a large disc, while the window waits.
TEST_F(HeaderFetch, ACachedSeriesGivesItsFirstFileWithoutBeingListed)
{
    TElTreeItem* series = addSeries({});
    for (const char* file : {"CT_small.dcm", "MR_small.dcm"}) {
        seriestest::Row row;
        row.file = pydicomFile(file).string();
        seriestest::AddCachedRow(*dataOf(series), row);
    }
    loader.FetchStudyDeviceName(study);
    EXPECT_TRUE(listed.empty()) << "the cached series was listed for its first file";
    EXPECT_EQ(text(study, 0x0008, 0x1090), "RHAPSODE");
    EXPECT_FALSE(dataOf(study)->IsEmpty());

    loader.ReadMammoViews(study);
    EXPECT_TRUE(listed.empty()) << "the cached series was listed for its views";
    EXPECT_TRUE(dataOf(series)->GetDataset()->getElement(QVTagAddress(0x9913, 0x1074, 0)) != nullptr);
}

TEST_F(HeaderFetch, AFileThatIsNotDicomIsKeptAndAMissingOneEndsTheFetchMarkedFailed)
{
    const std::string garbage = folder.file("garbage.dcm");
    devodirtest::writeFile(garbage, std::string(4000, 'x'));
    TElTreeItem* series = addSeries({pydicomFile("CT_small.dcm").string(), garbage, folder.file("missing.dcm"),
                                     pydicomFile("MR_small.dcm").string()});
    loader.FetchSeriesDatasets(series);
    // The object of the CT file and what the garbage parsed to; nothing of
    // the file after the missing one.
    ASSERT_EQ(dataOf(series)->PresentationStates.size(), 2u);
    EXPECT_EQ(dataOf(series)->PresentationStates.front()->getElementValue(QVTagAddress(0x0008, 0x1090, 0)),
              "RHAPSODE");
    EXPECT_EQ(text(series, 0x9917, 0x1058), "1");
    EXPECT_EQ(text(series, 0x9917, 0x1059), "1");

    loader.FetchSeriesDatasets(series);
    EXPECT_EQ(listed.size(), 1u) << "a fetched series is not listed again";
    EXPECT_EQ(dataOf(series)->PresentationStates.size(), 2u);
}

TEST_F(HeaderFetch, ASeriesWithoutImagesIsMarkedEmptyAndUnchecked)
{
    TElTreeItem* series = addSeries({});
    loader.FetchSeriesDatasets(series);
    EXPECT_TRUE(dataOf(series)->IsEmpty());
    EXPECT_FALSE(series->Checked());
    EXPECT_TRUE(dataOf(series)->PresentationStates.empty());
}

TEST_F(HeaderFetch, ObjectsWithoutPixelDataAreReadToTheirEndAndNoFurther)
{
    // Reports, plans and structure sets of a few kilobytes, as other
    // systems wrote them, and one converted by DCMTK to implicit VR: the
    // partial read takes the first 120000 bytes of a file, and what lies
    // behind a shorter file's end is no element of it.
    const std::string implicitReport = folder.file("reportsi-implicit.dcm");
    const std::string modelReport = folder.file("reportsi-model.dcm");
    ASSERT_TRUE(devodirtest::SetupProgram("dcmconv", "dcmtk"));
    const std::string conversionLog = folder.file("dcmconv.log");
    ASSERT_EQ(devodirtest::SpawnAndWait({"dcmconv", "+ti", pydicomFile("reportsi.dcm").string(), implicitReport},
                                        devodirtest::EnvironmentReplacing({}, {}), conversionLog),
              0)
        << devodirtest::readFile(conversionLog);
    ASSERT_TRUE(devodirtest::ModifiedCopy(pydicomFile("reportsi.dcm"), modelReport, {"(0008,1090)=Befundstation"}));
    struct Case {
        std::string file;
        const char* device;
    };
    const Case cases[] = {
        {pydicomFile("reportsi.dcm").string(), "Kuratorium OFFIS e.V."},
        {pydicomFile("test-SR.dcm").string(), ""},
        {pydicomFile("rtplan.dcm").string(), "Treatment Planning System name here"},
        {pydicomFile("rtstruct.dcm").string(), "TPS"},
        {implicitReport, "Kuratorium OFFIS e.V."},
        {modelReport, "Befundstation"},
    };
    devodirtest::LogCapture log(QV_LOG_WARN);
    RouteDcmtkLogToProgramLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(devodirtest::SetupPydicomFile(c.file));
        TElTreeItem* opened = addStudy();
        addSeries(opened, {c.file});
        loader.FetchStudyDeviceName(opened);
        EXPECT_EQ(text(opened, 0x0008, 0x1090), c.device);
        loader.ReadMammoViews(opened);
    }
    EXPECT_EQ(log.count("Non-standard VR"), 0u) << log.text().substr(0, 2000);
    EXPECT_EQ(log.count("(0000,0000)"), 0u) << log.text().substr(0, 2000);
}

} // namespace
