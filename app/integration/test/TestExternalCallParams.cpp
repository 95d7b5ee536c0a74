// The arguments of an external program expanded for the study on screen:
// the viewer chosen, the placeholders filled, "%FILENAME%" as one copy of the
// current image in the work folder through the copy window, and the program
// started through the navigator's user button with those arguments.

#include "../../shell/test/loading/ReadingTestSupport.h"

#include "CommandPlaceholders.h"
#include "ControllerGlobals.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "ViewerControllerCalls.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QCoreApplication>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

class ExternalCallParams : public readingtest::ReadingForm
{
protected:
    // The form over the fixture's own store and viewer table.
    ExternalCallParams()
        : ReadingForm(viewertest::FixtureContext::Own), savedMonitors(MonitorCount), savedForm(NEWDATAFORM)
    {
        useRealLibrary();
        NEWDATAFORM = form.get();
        MonitorCount = 2;
        form->PlaceholderClock = [] { return PlaceholderTime{2024, 3, 1, 0, 7, 9}; };
        ctSmall = devodirtest::pydicomFile("CT_small.dcm").string();
        image = folder.file("in/CT_small.dcm");
    }
    ~ExternalCallParams() override
    {
        viewerTable() = {};
        MonitorCount = savedMonitors;
        NEWDATAFORM = savedForm;
        viewers.clear();
        for (int32_t slot : slots)
            store.UnloadSeries(slot);
        items.clear();
        rows.clear();
    }
    void SetUp() override { ASSERT_TRUE(devodirtest::SetupPydicomFile(ctSmall)); }

    // A series of `images` images in the slot with a row of the patient;
    // its first image read from a copy of CT_small when asked for.
    void AddSeries(int32_t slot, const std::string& patientId, const std::string& patientName, bool loadImage,
                   int32_t images = 1)
    {
        allocate(slot, images);
        slots.push_back(slot);
        if (loadImage) {
            std::filesystem::create_directories(folder.file("in"));
            std::filesystem::copy_file(ctSmall, image, std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(0, form->Loader->BildInSpeicher(image, false, slot, 1, false));
        }
        auto row = std::make_unique<QVDicomDataset>();
        rowvalues::Put(row.get(), 0x0010, 0x0020, patientId);
        rowvalues::Put(row.get(), 0x0010, 0x0010, patientName);
        auto data = std::make_unique<TItemData>(row.get());
        store.GetSerieBilder(slot)->ItemData = data.get();
        rows.push_back(std::move(row));
        items.push_back(std::move(data));
    }
    TFORM_MAIN* AddViewer(int32_t monitor, int32_t index, int32_t slot, bool visible)
    {
        auto viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 100, 100, index + 1, 0);
        viewer->SeriesSlot = slot;
        viewer->MonitorIndex = monitor;
        viewer->CurrentImage = 1;
        if (visible)
            viewer->show();
        viewerTable()[static_cast<size_t>(monitor)][static_cast<size_t>(index)] = viewer.get();
        viewers.push_back(std::move(viewer));
        return viewers.back().get();
    }
    // CT_small shown in the first viewer of the first monitor.
    void ShowCtSmall(const std::string& patientName = "Muster Hans")
    {
        AddSeries(0, ctPatientId(), patientName, true);
        AddViewer(0, 0, 0, true)->Selected = true;
    }
    std::string ctPatientId()
    {
        DcmFileFormat file;
        OFString id;
        if (file.loadFile(ctSmall.c_str()).good())
            file.getDataset()->findAndGetOFString(DCM_PatientID, id);
        return id.c_str();
    }
    std::string workFolder() { return folder.path() + "/Devodir/"; }
    std::vector<std::string> copies()
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(workFolder(), error))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
        return files;
    }

    int32_t savedMonitors;
    TNEWDATAFORM* savedForm;
    std::string ctSmall;
    std::string image;
    std::vector<int32_t> slots;
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> items;
    std::vector<std::unique_ptr<TFORM_MAIN>> viewers;
};

TEST_F(ExternalCallParams, WithoutAVisibleViewerShowingALoadedSeriesWithARowTheArgumentsStay)
{
    const Arguments arguments = {"%PATID%", "%FILENAME%", "%DATE%"};
    EXPECT_EQ(form->ExpandExternalCallParams(arguments), arguments);
    // A hidden viewer with a loaded series does not count.
    AddSeries(0, "P-0", "", true);
    AddViewer(0, 0, 0, false)->Selected = true;
    EXPECT_EQ(form->ExpandExternalCallParams(arguments), arguments);
    // A visible one whose series is not in the store, or has no row.
    AddViewer(0, 1, 5, true);
    EXPECT_EQ(form->ExpandExternalCallParams(arguments), arguments);
    allocate(6, 1);
    slots.push_back(6);
    AddViewer(0, 2, 6, true);
    EXPECT_EQ(form->ExpandExternalCallParams(arguments), arguments);
    EXPECT_TRUE(copies().empty());
}

TEST_F(ExternalCallParams, TheActiveViewerFirstElseTheFirstVisibleOneWithASeriesMonitorsInOrder)
{
    AddSeries(1, "HIDDEN", "", false);
    AddSeries(2, "M1-V2", "", false);
    AddSeries(3, "M1-V5", "", false);
    AddViewer(0, 0, 1, false)->Selected = true;   // active, but hidden
    AddViewer(0, 1, 999, true);                    // monitor 0: nothing shown
    AddViewer(1, 0, 999, true);
    AddViewer(1, 2, 2, true);
    AddViewer(1, 5, 3, true);
    EXPECT_EQ(form->ExpandExternalCallParams({"%PATID%-%DATE%", "%TIME_HHMMSS%"}),
              (Arguments{"M1-V2-20240301", "00:07:09"}));
    // A visible active viewer with a series goes first.
    TFORM_MAIN* active = AddViewer(1, 7, 3, true);
    viewers.front()->Selected = false;
    active->Selected = true;
    EXPECT_EQ(form->ExpandExternalCallParams({"%PATID%"}), (Arguments{"M1-V5"}));
}

TEST_F(ExternalCallParams, FileNameBecomesThePathOfOneCopyOfTheCurrentImage)
{
    ShowCtSmall();
    const Arguments expanded = form->ExpandExternalCallParams({"%PATID%_%FILENAME%", "%FILENAME%", "x%FILENAME%"});
    const std::vector<std::string> made = copies();
    ASSERT_EQ(made.size(), 1u);
    const std::string copy = made[0];
    EXPECT_EQ(std::filesystem::path(copy).parent_path().string() + "/", workFolder());
    EXPECT_EQ(expanded, (Arguments{ctPatientId() + "_" + copy, copy, "x" + copy}));
    EXPECT_EQ(devodirtest::readFile(copy), devodirtest::readFile(ctSmall));
    struct stat st {};
    ASSERT_EQ(0, ::stat(copy.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777u, 0600u);
    // Without the placeholder nothing is copied.
    EXPECT_EQ(form->ExpandExternalCallParams({"%PATID%"}), (Arguments{ctPatientId()}));
    EXPECT_EQ(copies().size(), 1u);
}

TEST_F(ExternalCallParams, FileNameStaysWithoutTheImageInMemoryAndIsEmptyWhenTheCopyFails)
{
    // The viewer stands on image 2 of the series, which the store released.
    AddSeries(0, ctPatientId(), "", true, 2);
    TFORM_MAIN* viewer = AddViewer(0, 0, 0, true);
    viewer->CurrentImage = 2;
    store.UnloadImage(0, 2);
    ASSERT_TRUE(form->IsSeriesLoaded(0));
    ASSERT_FALSE(form->IsImageLoaded(0, 2));
    EXPECT_EQ(form->ExpandExternalCallParams({"%FILENAME%", "%PATID%"}), (Arguments{"%FILENAME%", ctPatientId()}));
    EXPECT_TRUE(copies().empty());

    // Image 1 is in memory, but its file is gone: nothing is copied.
    viewer->CurrentImage = 1;
    ASSERT_TRUE(form->IsImageLoaded(0, 1));
    std::filesystem::remove(image);
    EXPECT_EQ(form->ExpandExternalCallParams({"a%FILENAME%", "%FILENAME%"}), (Arguments{"a", ""}));
    EXPECT_TRUE(copies().empty());
}

// The user button runs the expansion once and the program gets the values as
// arguments: a script writes what it got.
class ExternalCallProgram : public ExternalCallParams
{
protected:
    ExternalCallProgram()
    {
        navigator = std::make_unique<TNavigationForm>(nullptr);
        script = folder.file("record.sh");
        output = folder.file("arguments.txt");
        devodirtest::writeFile(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"" +
                                           output + ".part\" && mv \"" + output + ".part\" \"" + output + "\"\n");
        ::chmod(script.c_str(), 0755);
    }
    ~ExternalCallProgram() override { navigator.reset(); }

    // The script's output once it appeared ("" when it never did).
    std::string RunButton(const std::string& param)
    {
        std::filesystem::remove(output);
        devodirtest::writeFile(folder.file("RAZUzoruv.ini"), "[Buttons]\nExec1=" + script + "\nParam1=" + param + "\n");
        navigator->ExecuteTool(8001);
        devodirtest::WaitUntil([&] {
            QCoreApplication::processEvents();
            return std::filesystem::exists(output);
        });
        return std::filesystem::exists(output) ? devodirtest::readFile(output) : std::string();
    }

    std::unique_ptr<TNavigationForm> navigator;
    std::string script;
    std::string output;
};

TEST_F(ExternalCallProgram, TheStoredNameIsOneArgumentAndTheCopyThePathAfterIt)
{
    ShowCtSmall();
    const std::string got = RunButton("\"%PATNAME%\" %FILENAME%");
    const std::vector<std::string> made = copies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(got, "2\n[Muster Hans]\n[" + made[0] + "]\n");
}

TEST_F(ExternalCallProgram, ANameWithABlankOrAQuoteArrivesAsOneArgument)
{
    ShowCtSmall();
    for (const std::string name : {"Muster Hans", "O\"Brien Hans"}) {
        SCOPED_TRACE(name);
        rowvalues::Put(rows.front().get(), 0x0010, 0x0010, name);
        EXPECT_EQ(RunButton("%PATNAME% x"), "2\n[" + name + "]\n[x]\n");
    }
    EXPECT_TRUE(copies().empty());
}

} // namespace
