/*
 * Builds a menu band whose outgoing calls are replaced by lambdas that append a line to Calls or
 * answer from plain members of the fixture. A test sets those members, runs a band command and
 * compares Calls with the expected lines. Process-wide values are saved by members constructed
 * before the fixture's constructor body changes them, and are put back when those members are
 * destroyed. The global tables hold raw pointers to windows the fixture owns, so they are emptied
 * before the windows go.
 */
#pragma once
// What the menu band command tests share: a band whose calls into other
// subsystems are recorded, a selected viewer with a series record, monitors
// with frame windows, and every process-wide value a command touches put
// back after each test.

#include "TestMonitorSetupSupport.h"

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "ImageStoreRecords.h"
#include "LayerHooks.h"
#include "LayoutMetrics.h"
#include "MenuBandCommandCalls.h"
#include "MonitorLayoutCalls.h"
#include "MouseToolState.h"
#include "MprSavedLayout.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"
#include "TMonitorFormular.h"
#include "TNEWTOPFORM_R.h"
#include "ViewerControllerCalls.h"

#include <QCursor>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bandtest {

using Log = std::vector<std::string>;

// The children of a type (by their C++ type: the forms have no meta-object
// of their own), children's children included.
template <class T>
std::vector<T*> childrenOfType(const QObject* parent)
{
    std::vector<T*> found;
    for (QObject* child : parent->findChildren<QObject*>()) {
        // The cast also accepts classes derived from T, and leaves out other objects without an
        // error.
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
    }
    return found;
}

// Keeps a value and puts it back at the end.
template <class T>
class Keep
{
public:
    // Holds a reference as well as a copy, so the value must outlive this object.
    explicit Keep(T& value) : m_value(value), m_saved(value) {}
    ~Keep() { m_value = m_saved; }
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

private:
    T& m_value;
    T m_saved;
};

// A folder of its own as the configuration folder.
class ConfigFolder
{
public:
    ConfigFolder() : m_env("KV_CFG_PATH", m_folder.path()) {}
    TQVString File(const std::string& name) const { return m_folder.file(name); }

private:
    // Must stay declared before m_env, whose initialiser reads this folder's path; destruction in
    // reverse order then ends the environment setting before the folder object goes.
    devodirtest::TempFolder m_folder{"menu-band"};
    devodirtest::ScopedEnv m_env;
};

// Base of the band command tests. Monitors, Viewers and AddImages fill in the surroundings a test
// needs; without them there are no monitors, the viewer table is empty and the series has no image
// records.
class CommandFixture : public ::testing::Test
{
protected:
    // The one series slot the recorded calls know: IsSeriesLoaded answers false and SeriesRecord
    // null for every other number.
    static constexpr int32_t Slot = 4;

    CommandFixture()
    {
        // Comes first because Qt needs its application object before a widget such as the band or
        // the viewer is made.
        setuptest::application();
        // Windows are placed on the monitors' frames as the program wires them.
        SetLayerHooks();
        // Sets the process's monitor records aside and leaves the test an empty table. The entries
        // are unique_ptrs, which cannot be copied, so a swap does what Keep does for plain values.
        std::swap(m_savedTable, MonitorTable);
        Band = std::make_unique<TNEWTOPFORM_R>(nullptr, MenuBandCommandCalls(Table, nullptr));
        Viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
        Viewer->SeriesSlot = Slot;
        Active = Viewer.get();
        // The tables are cleared before the band is entered, so a command that walks the monitors
        // meets only what this test put there.
        MenuBands = {};
        MenuBands[0] = Band.get();
        MonitorFrames = {};
        ViewportGrid = {};
        SidePanels = {};
        MonitorCount = 0;
        MenuBandHeight = 97;
        SidePanelWidth = 0;
        ForceLayout = false;
        CurrentAnnotation = nullptr;
        ItemOpening = false;

        // The lambdas capture the fixture and read its members at the time of the call, so a test
        // can change Active, Shown or Loaded between two commands.
        MenuBandCommandCalls& c = Band->Commands;
        c.ActiveViewport = [this] { return Active; };
        c.ViewerShown = [this](TFORM_MAIN*) { return Shown; };
        c.ViewerMonitor = [this](TFORM_MAIN*) { return ViewerMonitorOf; };
        c.FreePaintDC = [this](TFORM_MAIN* v) { record(v, "free"); };
        c.RepaintTiles = [this](TFORM_MAIN* v) { record(v, "repaint"); };
        c.SelectViewport = [this](TFORM_MAIN* v) { record(v, "select"); };
        c.RequestAllImages = [this](TFORM_MAIN* v) { record(v, "request all"); };
        c.IsSeriesLoaded = [this](int32_t s) { return s == Slot && Loaded; };
        c.SeriesRecord = [this](int32_t s) { return s == Slot ? &Series : nullptr; };
        c.ImageRecord = [this](int32_t s, int32_t i) -> DataChange* {
            // Image numbers start at 1: with three images, 1 to 3 give Images[0] to Images[2],
            // while 0 and 4 give null.
            if (s != Slot || i < 1 || i > static_cast<int32_t>(Images.size()))
                return nullptr;
            return Images[static_cast<size_t>(i - 1)].get();
        };
        c.SetToolOnAllViewports = [this](MouseTool tool) {
            Calls.push_back("tool " + std::to_string(ToolNumber(tool)));
        };
        c.ResetMouseTool = [this] { Calls.push_back("reset tool"); };
        c.SetMonitorLayout = [this](int32_t monitor, int32_t code) {
            // A forced change of monitor 1 to code 4 is logged as "layout 1 4 force". The flag is
            // cleared afterwards, so the next change is logged without the suffix unless the flag
            // is set again.
            Calls.push_back("layout " + std::to_string(monitor) + " " + std::to_string(code) +
                            (ForceLayout ? " force" : ""));
            ForceLayout = false;
        };
        c.UpdateWindowPresetForms = [this] { Calls.push_back("preset lists"); };
        c.SyncStart = [this] { Calls.push_back("sync start"); };
        c.OnLutButton = [this] { Calls.push_back("lut button"); };
        c.SetLutIndex = [this](int32_t value) { Calls.push_back("lut " + std::to_string(value)); };
        c.LoadTestImages = [this] { Calls.push_back("test images"); };
        c.MessageBox = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            Calls.push_back("box " + caption + ": " + text);
            // Answers are used up from the front, one per box; a box with no answer left returns
            // 0.
            if (Answers.empty())
                return 0;
            const int answer = Answers.front();
            Answers.erase(Answers.begin());
            return answer;
        };
        c.CountInstances = [this] { return Instances; };
        c.StartProgram = [this](const std::vector<std::string>& argv, const std::string& folder) {
            // Each argument stands in brackets so that its limits show even when it holds spaces:
            // "start [a b] [c] in folder". The line is logged whether or not StartWorks lets the
            // start succeed.
            std::string line = "start";
            for (const std::string& word : argv)
                line += " [" + word + "]";
            Calls.push_back(line + " in " + folder);
            return StartWorks;
        };
        c.SetReachableFromOtherInstances = [this](bool reachable) {
            Calls.push_back(reachable ? "reachable" : "unreachable");
            return true;
        };
        c.CloseController = [this] { Calls.push_back("close"); };
        c.Wait = [this](int32_t ms) { Calls.push_back("wait " + std::to_string(ms)); };
        c.ShowServerMessage = [this](int32_t monitor, int32_t kind, const TQVString& text,
                                     const TQVString& details) {
            // A bar parts text and details, so an empty details string still leaves a visible end,
            // as in "message 0 2 text|".
            Calls.push_back("message " + std::to_string(monitor) + " " + std::to_string(kind) + " " + text +
                            "|" + details);
            return true;
        };
        c.FirstParameter = [this] { return FirstParameter; };
    }

    ~CommandFixture() override
    {
        // This body runs before any member is destroyed, so no table still points to a frame,
        // viewer or band when it goes. The swap hands the saved records back and leaves the test's
        // own in m_savedTable, which deletes them. The Keep members, declared first, are destroyed
        // last and restore their values after the windows are gone.
        ViewportGrid = {};
        MonitorFrames = {};
        MenuBands = {};
        SidePanels = {};
        std::swap(m_savedTable, MonitorTable);
    }

    // n monitors of 1920 x 1080 side by side, each with a hidden frame
    // window in its place.
    void Monitors(int32_t n)
    {
        // The index is not checked here, so n must fit both MonitorTable and MonitorFrames.
        MonitorCount = n;
        for (int32_t i = 0; i < n; ++i) {
            auto record = std::make_unique<MonitorRecord>(setuptest::Screen(1920 * i, 0, 1920, 1080));
            record->MonitorID = i;
            record->Used = true;
            MonitorTable[static_cast<size_t>(i)] = std::move(record);
            auto frame = std::make_unique<TMonitorFormular>(nullptr);
            frame->setGeometry(1920 * i, 0, 1920, 1080);
            // The global table only borrows the frame; Frames owns it until the fixture ends.
            MonitorFrames[static_cast<size_t>(i)] = frame.get();
            Frames.push_back(std::move(frame));
        }
    }

    // n viewer windows in monitor m's cells of the bands' table, shown.
    void Viewers(int32_t monitor, int32_t n)
    {
        for (int32_t j = 0; j < n; ++j) {
            auto viewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 100, 100, j + 1, 0);
            // The table gets a raw pointer and GridViewers keeps the viewer alive. Cells count
            // from 0, while the number passed to the viewer counts from 1.
            Table[static_cast<size_t>(monitor)][static_cast<size_t>(j)] = viewer.get();
            GridViewers.push_back(std::move(viewer));
        }
    }

    void AddImages(int32_t n)
    {
        // Records are appended but ImageCount is set to n, so the two agree when Images was empty
        // before the call.
        for (int32_t i = 0; i < n; ++i)
            Images.push_back(std::make_unique<DataChange>());
        Series.ImageCount = n;
    }

    // The band of a second monitor and a button on it.
    TNEWTOPFORM_R* OtherBand()
    {
        // Made at the first request and kept, so repeated calls give the same band. It walks the
        // same Table as Band but is not entered in MenuBands, and its calls are not the recording
        // ones.
        if (!m_otherBand)
            m_otherBand = std::make_unique<TNEWTOPFORM_R>(nullptr, MenuBandCommandCalls(Table, nullptr));
        return m_otherBand.get();
    }
    QObject* OtherBandButton()
    {
        // The button's direct parent is a panel, so the band is found only by going further up the
        // parents. Both belong to the band through Qt's parent chain and are deleted with it.
        auto* panel = new QWidget(OtherBand());
        return new QPushButton(panel);
    }

    void record(TFORM_MAIN* viewer, const char* what)
    {
        // The fixture's own Viewer is logged bare, as "repaint"; any other pointer, null included,
        // gives "repaint other".
        Calls.push_back(viewer == Viewer.get() ? what : std::string(what) + " other");
    }

    // Put back after the test, in this order of construction.
    Keep<int32_t> m_keepCount{MonitorCount};
    Keep<int32_t> m_keepBandHeight{MenuBandHeight};
    Keep<int32_t> m_keepSidePanel{SidePanelWidth};
    Keep<bool> m_keepRestore{ToolRestorePending};
    Keep<bool> m_keepOpening{ItemOpening};
    Keep<int32_t> m_keepLut{LutSwitch};
    Keep<bool> m_keepForce{ForceLayout};
    Keep<int32_t> m_keepMpr{MprSavedLayout};
    Keep<bool> m_keepMprControl{MprControlOn};
    Keep<int32_t> m_keepInstances{MaxInstances};
    Keep<BQVAnnotation*> m_keepCurrent{CurrentAnnotation};
    // Constructed before Band and Viewer, so the configuration folder is already the test's own
    // while they are built.
    ConfigFolder Config;
    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> m_savedTable;

public:
    // The viewer table the bands' commands walk: the test's own.
    ViewerTable Table{};
    // Declared after Table, which it is built with, and so destroyed before it.
    std::unique_ptr<TNEWTOPFORM_R> Band;
    std::unique_ptr<TFORM_MAIN> Viewer;
    std::vector<std::unique_ptr<TMonitorFormular>> Frames;
    std::vector<std::unique_ptr<TFORM_MAIN>> GridViewers;
    SerieBilder Series;
    std::vector<std::unique_ptr<DataChange>> Images;
    // What the ActiveViewport call answers; it starts as Viewer, and a test sets null for no
    // selected viewport.
    TFORM_MAIN* Active = nullptr;
    bool Shown = true;
    bool Loaded = true;
    int32_t ViewerMonitorOf = 0;
    int32_t Instances = 1;
    bool StartWorks = true;
    TQVString FirstParameter;
    std::vector<int> Answers;
    Log Calls;

private:
    // Declared last and so destroyed first, while Table still exists.
    std::unique_ptr<TNEWTOPFORM_R> m_otherBand;
};

} // namespace bandtest
