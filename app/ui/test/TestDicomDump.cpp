// The DICOM dump window on real files: the file it writes, the tool's text in
// the memo, the log lines, and what hiding the window ends and deletes.

#include "TestMonitorSetupSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "DevodirTestSupport.h"
#include "GlobalMemory.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "QVToolRunner.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TDicomDump.h"
#include "TElMemo.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "TTopLoad.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ViewerControllerCalls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using devodirtest::readFile;
using devodirtest::ScopedEnv;
using devodirtest::TempFolder;
using devodirtest::writeFile;

// Runs the events until `done` holds: the dump tool is a process of its own
// whose output reaches the window in its own time.
bool untilSettled(const std::function<bool()>& done)
{
    // Pending events are handled before each look at `done`, so the condition sees what the tool's
    // latest output has led to. The result is WaitUntil's own: false means the condition never
    // held, and callers report that as a failure.
    return devodirtest::WaitUntil([&] {
        setuptest::settle();
        return done();
    });
}

// The viewer's active image in a store of the test's own, and a dump window
// on it, with the work folder below a temporary folder whose name holds a
// blank.
class DicomDumpTest : public ::testing::Test
{
protected:
    // The viewer's SeriesSlot and each store call of the fixture use this one slot; a test that
    // points the viewer elsewhere therefore finds no image.
    static constexpr int32_t Slot = 7;

    // The tool and its switches are copied in the initialiser list, before the body overwrites
    // these globals. The destructor can then put back what other tests in the same program rely
    // on.
    DicomDumpTest()
        : config("devodir-dump"), temp("devodir dump"), runtime("devodir-dump"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path()), savedTool(DumpTool), savedParams(DumpParams)
    {
        setuptest::application();
        // The global store is swapped before the controller and the viewer are built, so that both
        // come up on the test's store.
        savedStore = DataMan;
        DataMan = &store;
        controller = std::make_unique<TNEWDATAFORM>();
        viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 600, 600, 1, 0);
        viewer->SeriesSlot = Slot;
        DumpTool = "dcmdump";
        DumpParams = "+E -M";
        // The counter is global and would carry on from the test before. Starting at 0 is what
        // makes the first free name DumpDataset1.dcm, which the tests below spell out.
        DumpFileCounter = 0;
        ::chmod(runtime.path().c_str(), 0700);
    }
    ~DicomDumpTest() override
    {
        // Taken down against the order of construction: viewer, controller, then the series, all
        // while DataMan still points at `store`. The global must be back on the old store before
        // the member `store` is destroyed, or it would point at a dead object.
        viewer.reset();
        controller.reset();
        store.UnloadSeries(Slot);
        DataMan = savedStore;
        DumpTool = savedTool;
        DumpParams = savedParams;
    }

    // Puts the file's bytes into the store as image `image` (the active one).
    void load(const fs::path& file, int32_t image = 1)
    {
        // Comes first because it allocates the series when the slot is still empty; SetHDO below
        // then has an image to attach the block to.
        activate(image);
        const std::string bytes = readFile(file.string());
        // A failed ASSERT leaves only this helper, not the test that called it; gtest also allows
        // it only in functions returning void. It keeps a missing file from turning into a block
        // of size 0.
        ASSERT_FALSE(bytes.empty()) << file;
        // A movable block is known by its handle, not by an address. The bytes can be copied only
        // between GlobalLock and GlobalUnlock, and the store is given the handle.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        store.SetHDO(Slot, image, block, true);
    }
    void activate(int32_t image)
    {
        // Allocates once per test, so loading image 2 leaves image 1 in place. The flag of an
        // image that was active before is not cleared here: a test that changes images must do
        // that itself, or two images would be marked active.
        if (!store.IsSeriesLoaded(Slot)) {
            store.AllocSeries(Slot, 2);
            store.GetSerieBilder(Slot)->ImageCount = 2;
        }
        store.GetDataChange(Slot, image)->ActiveImage = true;
    }

    std::unique_ptr<TDicomDump> window()
    {
        // Without a parent, the unique_ptr is the window's only owner. The viewport function reads
        // the fixture's `viewer` at each call, so the window must not outlive the fixture.
        auto dump = std::make_unique<TDicomDump>(nullptr);
        dump->CurrentViewport = [this] { return viewer.get(); };
        return dump;
    }

    // Only puts the path together. A test that wants a file there before the first dump has to
    // create the Devodir folder itself.
    std::string workFile(const std::string& name) const { return temp.path() + "/Devodir/" + name; }
    static std::string memo(TDicomDump& dump) { return dump.ElMemo1->toPlainText().toStdString(); }

    // What the tool prints for the file when run by hand.
    static std::string toolOutput(const fs::path& file)
    {
        std::string output;
        int error = 0;
        // The path is one element of the argument list, so the blank in a folder's name does not
        // split it. The return value and `error` are dropped; callers notice a failed run by the
        // text. The switches match the fixture's DumpParams, which makes the two outputs
        // comparable.
        RunProgramCapture({"dcmdump", "+E", "-M", file.string()}, output, error);
        return output;
    }

    // The order of these members matters. The folders come before the ScopedEnv members that take
    // their paths, and since members are destroyed in reverse, the environment is restored before
    // the folders go.
    TempFolder config;
    TempFolder temp;
    TempFolder runtime;
    ScopedEnv configEnv;
    ScopedEnv tempEnv;
    ScopedEnv runtimeEnv;
    TQVString savedTool;
    TQVString savedParams;
    TDataMan store;
    TDataMan* savedStore = nullptr;
    std::unique_ptr<TNEWDATAFORM> controller;
    std::unique_ptr<TFORM_MAIN> viewer;
};

TEST_F(DicomDumpTest, ShowsTheToolsTextOfTheActiveImageFromAFileOfItsOwn)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dcmdump", "dcmtk"));
    const fs::path ct = devodirtest::pydicomFile("CT_small.dcm");
    load(ct);
    // Capturing starts before Show, at trace level, so that the lines logged while the dump starts
    // are counted too.
    devodirtest::LogCapture log(QV_LOG_TRACE);
    auto dump = window();
    dump->Show();
    EXPECT_TRUE(untilSettled([&] { return !memo(*dump).empty(); })) << "the dump never filled the memo";

    const std::string file = workFile("DumpDataset1.dcm");
    EXPECT_EQ(file, dump->DumpFileName);
    struct stat st {};
    // lstat does not follow a symbolic link, so the mode is that of the entry itself. Masked with
    // 0777, only the permission bits remain, and 0600 means that the owner alone can read or write
    // the image's data.
    ASSERT_EQ(0, ::lstat(file.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(readFile(ct.string()), readFile(file));
    const std::string expected = toolOutput(ct);
    // The text must be longer than two read steps. Only then does the comparison below also cover
    // output that arrives in several pieces and has to be joined without loss.
    EXPECT_GT(expected.size(), 2 * QVToolRunner::ReadStep);
    EXPECT_EQ(expected, memo(*dump));
    // Needed beside the comparison: if the tool failed the same way in both runs, the two error
    // texts would be equal. This element shows that the data set was really read.
    EXPECT_NE(std::string::npos, memo(*dump).find("(0010,0010) PN [CompressedSamples^CT1]"));
    EXPECT_EQ(1u, log.count("Filename for Dicom Dataset: " + file));
    // The logged command shows the path without quotes although the folder's name holds a blank.
    // The line is for reading; the full text in the memo shows that the tool got the path in one
    // piece.
    EXPECT_EQ(1u, log.count("MoveCmd: dcmdump +E -M " + file));

    dump->btnHide->Click();
    EXPECT_FALSE(dump->isVisible());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(dump->DumpFileName.empty());
}

TEST_F(DicomDumpTest, ShowingTheWindowRunsTheDumpAndTwoWindowsKeepTheirOwnFiles)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dcmdump", "dcmtk"));
    // A file left over from an earlier run keeps its number.
    fs::create_directories(temp.path() + "/Devodir");
    ::chmod((temp.path() + "/Devodir").c_str(), 0700);
    // Traced through: the counter goes from 0 to 1, that name is taken, so the first window gets
    // number 2 and the second number 3. The old file must come through with its content unchanged.
    writeFile(workFile("DumpDataset1.dcm"), "left over");

    load(devodirtest::pydicomFile("CT_small.dcm"));
    auto first = window();
    first->Show();
    EXPECT_TRUE(untilSettled([&] { return !first->DumpFileName.empty() && !memo(*first).empty(); }))
        << "the dump wrote no file or showed nothing";
    EXPECT_EQ(workFile("DumpDataset2.dcm"), first->DumpFileName);
    EXPECT_NE(std::string::npos, memo(*first).find("CompressedSamples^CT1"));

    // `load` only sets the flag of the new image, so the old one is cleared here. Otherwise images
    // 1 and 2 would both be active and the second dump would have no clear subject.
    store.GetDataChange(Slot, 1)->ActiveImage = false;
    load(devodirtest::pydicomFile("MR_small.dcm"), 2);
    auto second = window();
    // RunDump called directly has written the file and filled the memo by the time it returns, so
    // no waiting is needed here, unlike after Show.
    second->RunDump();
    EXPECT_EQ(workFile("DumpDataset3.dcm"), second->DumpFileName);
    EXPECT_NE(std::string::npos, memo(*second).find("CompressedSamples^MR1"));
    EXPECT_EQ(std::string::npos, memo(*second).find("CompressedSamples^CT1"));
    EXPECT_TRUE(fs::exists(workFile("DumpDataset2.dcm")));

    // The handler is called without a sender. Hiding the first window may delete only number 2,
    // while the second window still holds number 3.
    first->btnHideClick(nullptr);
    EXPECT_FALSE(fs::exists(workFile("DumpDataset2.dcm")));
    EXPECT_TRUE(fs::exists(workFile("DumpDataset3.dcm")));
    EXPECT_EQ("left over", readFile(workFile("DumpDataset1.dcm")));
    // Destroying a window deletes its file as well.
    second.reset();
    EXPECT_FALSE(fs::exists(workFile("DumpDataset3.dcm")));
}

TEST_F(DicomDumpTest, WithoutAnActiveImageNothingIsWrittenAndTheMemoStaysEmpty)
{
    load(devodirtest::pydicomFile("CT_small.dcm"));
    struct Case
    {
        const char* what;
        std::function<void()> set;
    };
    // The first case changes nothing here because its window does not exist yet; its viewport
    // function is replaced further down, once the window has been made.
    const std::vector<Case> cases = {
        {"no viewport", [] {}},
        {"no series", [this] { viewer->SeriesSlot = NO_SERIES_SLOT; }},
        {"no active image", [this] { store.GetDataChange(Slot, 1)->ActiveImage = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from a viewer and an image that would give a dump, so just one thing
        // is missing at a time. Without this, the third case would still carry the missing series
        // of the second.
        viewer->SeriesSlot = Slot;
        store.GetDataChange(Slot, 1)->ActiveImage = true;
        c.set();
        auto dump = window();
        if (std::string(c.what) == "no viewport")
            dump->CurrentViewport = [] { return nullptr; };
        dump->RunDump();
        EXPECT_TRUE(dump->DumpFileName.empty());
        EXPECT_EQ("", memo(*dump));
        EXPECT_FALSE(fs::exists(workFile("DumpDataset1.dcm")));
        // The counter shows that the dump gave up before it took a number; checking for the file
        // alone would miss a number used up for nothing.
        EXPECT_EQ(0, DumpFileCounter);
    }
}

TEST_F(DicomDumpTest, AnImageWithoutAnObjectGivesAnEmptyFileAndTheToolsComplaint)
{
    ASSERT_TRUE(devodirtest::SetupProgram("dcmdump", "dcmtk"));
    struct Case
    {
        const char* what;
        HGLOBAL hdo;
    };
    // Never locked or read from: null and the store's markers.
    for (const Case& c : {Case{"null", nullptr}, Case{"failed", HdoMarker(HDO_FAILED)},
                          Case{"no content", HdoMarker(HDO_NO_CONTENT)}}) {
        SCOPED_TRACE(c.what);
        // The first round allocates the series; the later ones find it loaded and only exchange
        // the object.
        activate(1);
        store.SetHDO(Slot, 1, c.hdo, true);
        auto dump = window();
        dump->RunDump();
        ASSERT_FALSE(dump->DumpFileName.empty());
        // The file is created all the same, with no bytes in it, and the tool is still run on it.
        // The complaint in the memo is therefore the tool's answer to an empty file.
        EXPECT_EQ("", readFile(dump->DumpFileName));
        EXPECT_NE(std::string::npos, memo(*dump).find("End of stream")) << memo(*dump);
    }
}

TEST_F(DicomDumpTest, AToolThatDoesNotExistShowsTheSystemsTextAndHidingStillDeletesTheFile)
{
    load(devodirtest::pydicomFile("CT_small.dcm"));
    DumpTool = "devodir-no-such-dump-tool";
    auto dump = window();
    dump->Show();
    EXPECT_TRUE(untilSettled([&] { return !dump->DumpFileName.empty() && !memo(*dump).empty(); }))
        << "the dump wrote no file or showed nothing";
    // A copy, because hiding the window empties DumpFileName and the path is needed afterwards to
    // check the deletion.
    const std::string file = dump->DumpFileName;
    ASSERT_FALSE(file.empty());
    EXPECT_EQ("No such file or directory", memo(*dump));
    // The data set is written before the tool is started, so a failed start leaves a file behind
    // that hiding has to remove.
    EXPECT_TRUE(fs::exists(file));
    dump->btnHide->Click();
    setuptest::settle();
    EXPECT_FALSE(dump->isVisible());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DicomDumpTest, OutputThatIsNoUtf8IsReadAsWindows1252)
{
    load(devodirtest::pydicomFile("CT_small.dcm"));
    const std::string tool = temp.path() + "/latin.sh";
    writeFile(tool, "#!/bin/sh\nprintf 'M\\374ller\\n'\n");
    ::chmod(tool.c_str(), 0755);
    DumpTool = tool;
    auto dump = window();
    dump->RunDump();
    EXPECT_EQ("M\u00fcller\n", memo(*dump));

    // The bytes 0xC3 0xBC are the same letter in valid UTF-8. Read as Windows-1252 they would show
    // as two characters, so this half proves that UTF-8 is tried first.
    writeFile(tool, "#!/bin/sh\nprintf 'M\\303\\274ller\\n'\n");
    auto again = window();
    again->RunDump();
    EXPECT_EQ("M\u00fcller\n", memo(*again));
}

// Whether the process is gone (or only waits for its parent to collect it).
bool processEnded(pid_t pid)
{
    // Linux lists a process here as its id, its name in brackets and its state, so "4711 (sleep)
    // S" gives S and counts as running. No such file means the process is gone. Reading word by
    // word works because the name "sleep" holds no blank.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string id, name, state;
    stat >> id >> name >> state;
    return state == "Z" || state == "X";
}

TEST_F(DicomDumpTest, HidingTheWindowEndsAHangingToolsWholeProcessGroup)
{
    load(devodirtest::pydicomFile("CT_small.dcm"));
    const std::string pidFile = temp.path() + "/helper.pid";
    const std::string tool = temp.path() + "/hang.sh";
    // The script starts a helper in the background, stores its id, prints one line and then hangs.
    // Its first argument is the dump file in temp/Devodir, so dirname plus "/../helper.pid" is the
    // same place as `pidFile`.
    writeFile(tool, "#!/bin/sh\nsleep 1000 &\necho $! > \"$(dirname \"$1\")/../helper.pid\"\necho started\nsleep 1000\n");
    ::chmod(tool.c_str(), 0755);
    DumpTool = tool;
    // With the usual switches, $1 would be "+E" instead of the dump file, and the id would be
    // written where the test does not look.
    DumpParams = "";
    auto dump = window();
    int steps = 0;
    bool hidden = false;
    // The window is hidden from inside the hook that the dump calls while the tool runs. An empty
    // id file may just have been created, so the test waits for content. `hidden` is set before
    // the click, so a nested call cannot hide the window twice.
    dump->ProcessMessages = [&] {
        ++steps;
        QCoreApplication::processEvents();
        if (!hidden && !readFile(pidFile).empty()) {
            hidden = true;
            dump->btnHideClick(nullptr);
        }
    };
    dump->Show();
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        QCoreApplication::processEvents();
        // Both parts are needed: Running is also false before the tool has started.
        return hidden && !dump->Runner().Running();
    })) << (hidden ? "the tool still runs after the window was hidden" : "the tool never wrote its helper's id");
    EXPECT_FALSE(dump->Runner().Running());
    EXPECT_TRUE(dump->Runner().Cancelled());
    EXPECT_GT(steps, 1);
    // What the tool printed before it was ended stays in the memo.
    EXPECT_EQ("started\n", memo(*dump));
    EXPECT_TRUE(dump->DumpFileName.empty());
    EXPECT_FALSE(fs::exists(workFile("DumpDataset1.dcm")));
    // A shell without job control leaves its background jobs in its own process group. Ending only
    // the shell would let this helper sleep on for 1000 seconds. It is polled because its end may
    // take a moment to show.
    const pid_t helper = static_cast<pid_t>(std::stol(readFile(pidFile)));
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return processEnded(helper); })) << "the tool's helper still runs";
}

TEST_F(DicomDumpTest, KopierenPutsTheMemosTextOnTheClipboard)
{
    auto dump = window();
    // The text is set directly, so no tool is needed. The umlaut and the second line show that the
    // copy keeps characters and line breaks.
    dump->ElMemo1->setPlainText(QStringLiteral("(0010,0010) PN [M\u00fcller^Hans]\nzweite Zeile\n"));
    QGuiApplication::clipboard()->clear();
    dump->btnCopy->Click();
    EXPECT_EQ(dump->ElMemo1->toPlainText(), QGuiApplication::clipboard()->text());
}

TEST_F(DicomDumpTest, TheWindowsLookAndSkin)
{
    auto dump = window();
    EXPECT_TRUE(dump->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(946, 754), dump->size());
    EXPECT_EQ(TQVString("DICOM DUMP"), dump->Caption());
    EXPECT_EQ(QRect(24, 48, 914, 653), dump->ElMemo1->geometry());
    EXPECT_EQ(QRect(558, 707, 153, 36), dump->btnCopy->geometry());
    EXPECT_EQ(TQVString("Kopieren"), dump->btnCopy->Caption());
    EXPECT_EQ(QRect(734, 707, 145, 36), dump->btnHide->geometry());
    EXPECT_EQ(TQVString("Ausblenden"), dump->btnHide->Caption());
    // QFont reports the family that was asked for, not the one Qt found, so this holds on a system
    // without Courier too.
    EXPECT_EQ(QStringLiteral("Courier"), dump->ElMemo1->font().family());
    ASSERT_NE(nullptr, SkinOf(dump.get()));
    EXPECT_EQ(900, SkinOf(dump.get())->GlyphNumber());
}

} // namespace

// --- The loading overlay and a dump window on an X server -------------------

namespace {

// Runs in the child only, on the X server the parent started: the overlay
// with a 2 x 2 grid and one state picture, and a dump window on CT_small.dcm
// beside it; the screen is grabbed and saved where the parent said.
TEST_F(DicomDumpTest, DISABLED_ScreenChildShowsTheOverlayAndADump)
{
    // The DISABLED_ prefix keeps gtest from running this in a normal run. The variable covers a
    // run that includes disabled tests without the parent: there the case is skipped.
    const char* out = std::getenv("DEVODIR_OVERLAY_DUMP_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of OverlayDumpScreen.UnderXvfb";
    uitest::ProgramSkin skin;
    for (auto& record : MonitorTable)
        record.reset();
    // The one monitor takes only the left 800 of the screen's 1920 pixels, which keeps the overlay
    // clear of the dump window.
    MonitorTable[0] = std::make_unique<MonitorRecord>(setuptest::Screen(0, 0, 800, 1080));
    MonitorCount = 1;
    EnableLoadScreen = true;
    // The program's usual font sizes.
    DefaultFontSize = 14;
    TreeSmallFontSizeDiff = -2;

    TTopLoad overlay;
    overlay.SetMonitorLayout(0, 3);
    overlay.ShowOnMonitor(0);
    overlay.SetViewportState(0, 1, 0);
    ASSERT_TRUE(overlay.isVisible());

    load(devodirtest::pydicomFile("CT_small.dcm"));
    auto dump = window();
    // At 900 the window, 946 wide and 754 high, ends at 1846 across and 854 down. The pixel at
    // (1910, 1070), read later as background, therefore lies outside both windows.
    dump->move(900, 100);
    dump->Show();
    // dcmdump runs as a process of its own; its output fills the memo.
    ASSERT_TRUE(devodirtest::WaitUntil([&] {
        setuptest::settle();
        return !memo(*dump).empty();
    })) << "the dump never filled the memo";
    ASSERT_NE(std::string::npos, memo(*dump).find("CompressedSamples^CT1"));

    const QPoint o = overlay.pos();
    const int w = overlay.width();
    const int h = overlay.height();
    // The memo's geometry is relative to the window, while the picture covers the screen, so its
    // corner is mapped: (24, 48) in a window at (900, 100) becomes (924, 148).
    const QRect area(dump->mapToGlobal(dump->ElMemo1->geometry().topLeft()), dump->ElMemo1->size());
    // The middle of each side, one pixel in from the rim. With columns 0 to w - 1, the value w - 2
    // is as far from the right rim as 1 is from the left.
    const QPoint edges[] = {QPoint(w / 2, 1), QPoint(1, h / 2), QPoint(w / 2, h - 2), QPoint(w - 2, h / 2)};
    // Pixels of the memo's text: more than its plain colour in its area.
    const auto textPixels = [&](const QImage& picture) {
        // The plain colour is taken 30 pixels in from the memo's lower right corner, where no text
        // is expected. The count covers 396 by 196 pixels at the upper left, where the dump
        // begins.
        const QRgb plain = picture.pixel(area.right() - 30, area.bottom() - 30);
        int text = 0;
        for (int y = area.top() + 4; y < area.top() + 200; ++y)
            for (int x = area.left() + 4; x < area.left() + 400; ++x)
                text += picture.pixel(x, y) != plain ? 1 : 0;
        return text;
    };
    // The X server maps and paints the windows in its own time: the screen
    // is grabbed until both windows show (the overlay's edges, the memo's
    // text), and that picture checked.
    QImage shot;
    // Window id 0 grabs the whole screen. The fixed format gives every pixel the same full alpha,
    // so comparing two pixels compares their colours alone.
    const auto grab = [] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_TRUE(devodirtest::WaitUntil([&] {
        setuptest::settle();
        shot = grab();
        // Checked first, since the fixed coordinates below would lie outside a smaller picture.
        if (shot.size() != QSize(1920, 1080))
            return false;
        const QRgb background = shot.pixel(1910, 1070);
        return std::all_of(std::begin(edges), std::end(edges),
                           [&](QPoint edge) { return shot.pixel(o + edge) != background; }) &&
               textPixels(shot) > 500;
    })) << "the overlay or the dump's text never showed on the screen";
    ASSERT_EQ(QSize(1920, 1080), shot.size());
    // Saved before the checks that follow, so a failing run still leaves a picture to look at.
    ASSERT_TRUE(shot.save(QString::fromUtf8(out), "PNG"));

    const QRgb background = shot.pixel(1910, 1070);
    // Rounded: the corners show what lies beneath, the edges between them the overlay.
    for (QPoint corner : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)})
        EXPECT_EQ(background, shot.pixel(o + corner)) << corner.x() << "," << corner.y();
    // The wait has tested these already, but as one yes or no; here a failure names the edge.
    for (QPoint edge : edges)
        EXPECT_NE(background, shot.pixel(o + edge)) << edge.x() << "," << edge.y();
    EXPECT_GT(textPixels(shot), 500);
}

// The build folder: the nearest folder above this program holding the
// build's cache.
std::filesystem::path buildFolder()
{
    std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    // The root's parent path is the root itself, so without this test the walk would never end
    // when no cache file is found.
    while (!folder.empty() && folder != folder.root_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt"))
            return folder;
        folder = folder.parent_path();
    }
    return std::filesystem::temp_directory_path();
}

TEST(OverlayDumpScreen, UnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    ASSERT_TRUE(devodirtest::SetupProgram("dcmdump", "dcmtk"));
    const std::filesystem::path shots = buildFolder() / "screenshots";
    std::filesystem::create_directories(shots);
    const std::string picture = (shots / "overlay-dump.png").string();
    // A picture from an earlier run must go, or the check for the file at the end would pass
    // without a new one.
    std::filesystem::remove(picture);

    TempFolder work("devodir-xvfb");
    // DISPLAY is named for replacement but gets no new value, because xvfb-run sets it for the
    // server it starts. The platform must be xcb for the child's windows to reach that server.
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "DISPLAY"}, {"QT_QPA_PLATFORM=xcb", "DEVODIR_OVERLAY_DUMP_OUT=" + picture});
    const std::string log = work.path() + "/xvfb.log";
    const int status = devodirtest::SpawnAndWait(
        {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -br", std::filesystem::canonical("/proc/self/exe").string(),
         "--gtest_filter=DicomDumpTest.DISABLED_ScreenChildShowsTheOverlayAndADump",
         devodirtest::kRunChildCases},
        environment, log);
    EXPECT_EQ(0, status) << readFile(log);
    // Status 0 is not enough: gtest also returns it when the child case was skipped or the filter
    // matched nothing. Only the picture proves that the case ran.
    EXPECT_TRUE(std::filesystem::exists(picture)) << readFile(log);
}

} // namespace
