#pragma once
// The program on an X server of its own, read the way a person reads it: an
// Xvfb display, the program started through scripts/run on the demo study,
// real pointer and key events sent through the XTest extension (xdotool),
// grabs of the screen, and bounded waits on the program's log and on pixels.
// The mouse checks of later features use the same pieces.

#include "CtSliceWriter.h"
#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace realinput {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// How long a check waits for what the program is to show or log before it
// fails: the shared bound of the test programs. Only a broken run waits that
// long; a busy machine takes longer, never gives another picture.
inline constexpr double WaitSeconds = static_cast<double>(devodirtest::WaitBound.count());

// Polls `done` every `pollMilliseconds` until it holds or `seconds` pass;
// whether it held.
bool WaitUntil(const std::function<bool()>& done, double seconds, int pollMilliseconds = 100);

// How often `part` stands in `text`.
size_t Occurrences(const std::string& text, const std::string& part);

// Where the pictures of a run go: <build>/screenshots/realinput/<name>.png.
std::string SavePicture(const QImage& picture, const std::string& name);

// The window manager the checks run under, named by the environment
// variable DEVODIR_WINDOW_MANAGER ("openbox"); "" for the bare X server.
// CTest runs every check once without and once with one: every desktop has
// one, and it decides who gets the keyboard and what lies on top.
std::string WindowManagerOfRun();
// A picture's name in this run: `name`, then "-" and the window manager of
// the run when there is one, so that the runs without and with one keep
// pictures of their own.
std::string NameInRun(const std::string& name);

// Starts a program (looked up in PATH) in a process group of its own, with
// standard input from /dev/null and both outputs appended to `output` (or
// /dev/null when empty); the child inherits every open descriptor not marked
// close-on-exec. -1 when it cannot start.
pid_t SpawnInGroup(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& output);
// Ends a process group: SIGTERM, then SIGKILL after `seconds`; the leader's
// wait status, or -1.
int EndGroup(pid_t leader, double seconds);

// Whether the programs the checks need are installed (Xvfb, xdotool and
// the window manager of the run); a failed assertion names the packages.
::testing::AssertionResult DesktopToolsInstalled();

// An Xvfb server of 1920 x 1080 x 24 on a display number it chose itself
// (the first free one), with the window manager of the run on it once that
// manages the screen; ended with the object.
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool running() const { return m_connection != nullptr; }
    // The window manager on the display, "" for none.
    const std::string& windowManager() const { return m_windowManager; }
    // ":N".
    const std::string& name() const { return m_name; }
    // The screen, or a part of it, as the server shows it now.
    QImage grab(const QRect& area = QRect(0, 0, ScreenWidth, ScreenHeight)) const;
    // The area once two grabs `pollMs` apart are the same (the program has
    // painted what it was given), or the last grab after `seconds`.
    QImage stillGrab(const QRect& area, double seconds, int pollMs) const;
    // The titles of the shown top-level windows, bottom first, as the
    // window manager stacks them (_NET_CLIENT_LIST_STACKING); on the bare X
    // server as the server stacks its root's children.
    std::vector<std::string> stackedWindowTitles() const;
    // Where the shown top-level window of that title lies, its own area
    // without the window manager's frame; none while no such window is shown.
    std::optional<QRect> placeOfWindowTitled(const std::string& title) const;
    // The program's own top-level window at a point: the one a window
    // manager manages (it carries WM_STATE), inside the frame the manager
    // put round it; 0 when none is there.
    unsigned long clientWindowAt(QPoint at) const;
    // The window the window manager made active (_NET_ACTIVE_WINDOW), 0
    // when none is or no manager says.
    unsigned long activeWindow() const;
    // The title of that window, "" when none is active.
    std::string activeWindowTitle() const;

private:
    // Starts the window manager and waits until it has taken the screen.
    bool startWindowManager(const std::string& program);

    pid_t m_server = -1;
    pid_t m_manager = -1;
    std::string m_name;
    std::string m_windowManager;
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

// Another program's window on the display, as a person's report editor or
// the desktop's panel: an X client of its own (a connection of its own)
// with one top-level window of a plain colour, shown once made and gone
// with the object.
class OtherClient
{
public:
    // A window of that title and place.
    OtherClient(const XDisplay& display, const std::string& title, const QRect& place, QRgb colour);
    // The desktop's panel along the bottom edge, `height` pixels high: a
    // dock window that reserves the strip (_NET_WM_STRUT_PARTIAL), so that
    // the window manager leaves it out of the work area (_NET_WORKAREA);
    // without a window manager the panel itself writes the work area, as a
    // desktop without one has it.
    static std::unique_ptr<OtherClient> BottomPanel(const XDisplay& display, int height, QRgb colour);
    // The same along the top edge (the work area starts below it), as a
    // desktop with its task bar at the top has it.
    static std::unique_ptr<OtherClient> TopPanel(const XDisplay& display, int height, QRgb colour);
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool shown() const { return m_window != 0; }
    unsigned long window() const { return m_window; }

private:
    enum class Kind { Program, Panel, TopPanel };
    OtherClient(const XDisplay& display, const std::string& title, const QRect& place, QRgb colour, Kind kind);

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    unsigned long m_window = 0;
};

// The desktop's work area as the root window gives it (_NET_WORKAREA, the
// first desktop's); none when no one has set it.
std::optional<QRect> WorkArea(const XDisplay& display);

// The desktop's panel along the top or the bottom edge (OtherClient's
// TopPanel, BottomPanel) into `panel`, once it shows and the work area has
// left its strip out; a failure names what did not come.
enum class PanelEdge { Top, Bottom };
::testing::AssertionResult PanelShown(const XDisplay& display, PanelEdge edge, int height, QRgb colour,
                                      std::unique_ptr<OtherClient>& panel);

// For failure messages: the window manager of the run and the titles of
// the shown top-level windows, bottom first.
std::string Stacking(const XDisplay& display);

// Real input through XTest: each call runs xdotool on the display and
// returns once the server has the events. On the bare X server a key goes
// to the window under the pointer, which gets the keyboard first as a
// desktop's window manager gives it; under a window manager a key goes
// where that manager and the program left the keyboard.
class Input
{
public:
    explicit Input(const XDisplay& display) : m_display(display) {}

    void moveTo(QPoint at);
    void press(int button);
    void release(int button);
    void click(QPoint at, int button = 1);
    void doubleClick(QPoint at, int button = 1);
    // Presses at `from`, moves in `steps` even steps to `to` and releases.
    void drag(int button, QPoint from, QPoint to, int steps = 10);
    // Wheel notches at the pointer: positive towards the user (down).
    void wheel(int notches);
    // A key by its X name ("Up", "Next", "Escape") to the window under the
    // pointer.
    void key(const std::string& name);
    // The window at a point gets the keyboard, as a desktop gives it to the
    // window that appears (under a window manager: asked of that manager).
    void focusAt(QPoint at);
    // The shown window of that title is activated as a person does with
    // the task bar (under a window manager: asked of it, which also raises
    // it), and the check waits until it is active; false when no such
    // window is shown or it did not become active.
    bool activateTitled(const std::string& title);
    // The shown window of that title moved and sized to `place`, as a
    // window manager does when the window is maximised or dragged larger
    // (under a manager: asked of it); false when no such window is shown.
    bool placeTitled(const std::string& title, const QRect& place);
    // Where the shown window of that title lies on the screen; none while
    // no such window is shown.
    std::optional<QRect> windowTitled(const std::string& title);
    // Where every shown window of that title lies (the program gives all
    // its windows one name).
    std::vector<QRect> windowsTitled(const std::string& title);
    // The title of the window that has the keyboard ("" when none has).
    std::string focusedWindowTitle();

private:
    // Runs xdotool with the arguments; what it printed.
    std::string run(const std::vector<std::string>& arguments);
    // The id of the window under the pointer, "" when none is.
    std::string windowUnderPointer();
    void focusWindowUnderPointer();
    const XDisplay& m_display;
};

// The demo study, written once by tools/make_demo_study into a folder of
// its own for the runs that copy it.
class DemoStudy
{
public:
    DemoStudy();
    // The demo study with each file's description changed by `change`
    // before it is written, as another modality or archive writes it.
    explicit DemoStudy(const std::function<void(ctstudy::CtSlice&)>& change);
    ~DemoStudy();
    DemoStudy(const DemoStudy&) = delete;
    DemoStudy& operator=(const DemoStudy&) = delete;
    bool written() const { return m_written; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_root;
    std::string m_folder;
    bool m_written = false;
};

// One start of scripts/run on the display with a fresh home: its work folder
// (the configuration copied from data/demo) holds a copy of the demo study;
// the log and the terminal's text are read back. Ended with the object.
class ProgramRun
{
public:
    ProgramRun(const XDisplay& display, const DemoStudy& study);
    // Whether the run's message boxes are answered at once with their
    // default button, their text written to the terminal (the checks of
    // the program's course), or shown on the screen for a person.
    enum class Boxes { Answered, Shown };
    ProgramRun(const XDisplay& display, const DemoStudy& study, Boxes boxes);
    // A start on the study whose work folder's zuvor.ini holds `settings`
    // in place of the demo's.
    ProgramRun(const XDisplay& display, const DemoStudy& study, const std::string& settings);
    // A start without the study: the work folder's zuvor.ini holds
    // `settings`, and the program gets `arguments`.
    ProgramRun(const XDisplay& display, const std::string& settings, const std::vector<std::string>& arguments,
               Boxes boxes = Boxes::Answered);
    // The same, with the work folder made ready by `prepare` (given its
    // path) once zuvor.ini is in it and before the program starts: a
    // configuration folder as another program or an administrator left it.
    ProgramRun(const XDisplay& display, const std::string& settings, const std::vector<std::string>& arguments,
               const std::function<void(const std::string& workFolder)>& prepare);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The run's log so far.
    std::string log() const;
    // The end of the log, for failure messages.
    std::string logTail() const;
    // What scripts/run and the program wrote to the terminal so far.
    std::string terminal() const;
    // The files the program has mapped now (its /proc maps).
    std::string mappedFiles() const;
    // Lines of the log at a level ("ERROR", "WARN ").
    std::vector<std::string> logLinesAt(const std::string& level) const;
    // Until the log holds `text` (false when the program ended first or the
    // bound passed).
    bool waitForLog(const std::string& text, double seconds = 60);
    // Until the log holds `text` `count` times.
    bool waitForLogCount(const std::string& text, size_t count, double seconds);
    bool waitForLogWhere(const std::function<bool(const std::string&)>& done, double seconds);
    // Until the demo study is open: every series loaded and the first image
    // painted.
    bool waitForStudy(double seconds = 60);
    bool finished();
    // The exit status once ended within the bound, else -1.
    int waitForExit(double seconds);
    // Ends the program (SIGTERM, then SIGKILL).
    void stop();
    // The program's process (scripts/run becomes it).
    pid_t pid() const { return m_pid; }
    // Ends the program and starts it again in the same home, as a person
    // does after a setting that acts at the next start; the log read after
    // it is the new start's.
    void restart(const XDisplay& display);
    // The path of a file of the work folder (the configuration folder).
    std::string workFile(const std::string& name) const;
    // A second start of the program in the same session with `arguments`,
    // as a person starts it again beside the running one: its exit status
    // once it ended within the bound (it hands its command line over to the
    // running program), else -1 (it is ended). What it wrote to the
    // terminal goes to terminal() as well.
    int startAgain(const XDisplay& display, const std::vector<std::string>& arguments, double seconds = 60);

private:
    // The work folder scripts/run uses in this home.
    std::string workFolder() const;
    void start(const XDisplay& display, const std::vector<std::string>& arguments);
    // scripts/run with the arguments in this run's session; its process.
    pid_t spawnRun(const XDisplay& display, const std::vector<std::string>& arguments) const;

    std::string m_home;
    std::string m_temp;
    std::string m_terminal;
    Boxes m_boxes = Boxes::Answered;
    pid_t m_pid = -1;
    int m_status = -1;
};

// The reading of the next "Annotation <logged>: <kind> on image " line of
// the run's log after the `seen` ones before it: what the measurement's
// legend line reads ("" when the line names none); none when no such line
// came within the bound.
std::optional<std::string> NextMeasurementReading(ProgramRun& run, const std::string& logged,
                                                  const std::string& kind, size_t seen);
// The value a reading starts with ("90.00°", "305.94 mm", "54.87 cm²",
// "400 px"): in mm, mm², px or degrees; none when it holds no number.
std::optional<double> ReadingValue(const std::string& reading);

// The fixture of the checks on the demo study: one Xvfb display and one demo
// study for the whole suite; each test starts the program on the study,
// waits until it is open and what the suite needs shows, gives the
// program's window the keyboard at the lung image and waits until the
// screen settles. Without Xvfb or xdotool the tests fail with what to install.
class DemoProgramTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override { run.reset(); }

    // The work folder's zuvor.ini of the start; "" for the demo's.
    virtual std::string settings() const { return {}; }
    // Whether the start's message boxes are answered at once or shown for
    // the test to answer (with the demo's settings only).
    virtual ProgramRun::Boxes boxes() const { return ProgramRun::Boxes::Answered; }

    // What the suite waits for once the study is open (asserts inside).
    virtual void waitForShownStudy() = 0;
    // The settling after the keyboard focus; the whole screen unless told.
    virtual void settleAfterFocus() { stillScreen(); }

    QImage grab() const { return display->grab(); }
    // An area of the screen once two grabs a moment apart are the same (the
    // program has painted what it was given); the last grab.
    QImage still(const QRect& area, double seconds = 3);
    QImage stillScreen(double seconds = 3) { return still(QRect(0, 0, ScreenWidth, ScreenHeight), seconds); }
    // The end of the run's log, for failure messages.
    std::string logTail() const;
    // The navigation window opened by a right click at `at` and pinned by
    // its caption's pin, as a person keeps it open; a failure and none when
    // it shows nowhere `placed` (its top-left corner) accepts.
    std::optional<QRect> openPinnedNavigationWindow(
        QPoint at, const std::function<bool(QPoint corner)>& placed = [](QPoint) { return true; });

    static std::unique_ptr<XDisplay> display;
    static std::unique_ptr<DemoStudy> study;
    std::unique_ptr<ProgramRun> run;
    std::unique_ptr<Input> input;
};

// The navigation window's pin, left of its close button on the caption, and
// its size on the demo.
inline const QPoint NavigatorPin(597, 9);
inline const QSize NavigatorSize(675, 786);

// The text size a person can choose at most in the settings, and the
// settings of a start at a text size: the size chosen, not the one the
// program picks for the screen.
constexpr int LargestTextSize = 22;
std::string SettingsAtTextSize(int size);

// The four viewports of the 2 x 2 layout on the one monitor.
QRect ViewportArea(int viewport);

// The series and instance the demo study's marker shows in an area of a
// picture ("3,2"), or "none".
std::string MarkerIn(const QImage& screen, const QRect& area);
std::vector<std::string> QuadrantMarkers(const QImage& screen);
// The four joined by blanks; the demo study's series in 2 x 2 read
// AllFourDemoSeries.
std::string QuadrantMarkerText(const QImage& screen);
inline const std::string AllFourDemoSeries = "1,1 2,1 3,1 4,1";

// The lines of overlay text in the top-left corner of the first viewport of
// the 2 x 2 layout, where the patient's name, ID and birth date stand.
int CornerTextLines(const QImage& screen);

// Another patient's CT volume of 12 slices of 256 x 256 in `folder`: a
// bright disc in the middle, none of the demo study's markers; false with
// `error` when it cannot be written.
bool WriteDiscVolume(const std::string& folder, std::string& error);
// Where the marker's first square lies in an area; (-1, -1) without one.
QPoint MarkerCorner(const QImage& screen, const QRect& area);

// The navigation window's top-left corner while the screen shows it (found
// by its light panel, of which it shows 186734 pixels; its side bar's
// headers and tab strip alone are far fewer); none while it is closed or
// hidden under other windows.
std::optional<QPoint> NavigationWindowAt(const QImage& screen);

// Whether the menu band is down from the top edge: its dark teal across the
// screen below its tabs.
bool BandShown(const QImage& screen);

// The menu band as the top of the screen shows it: the middles of its tabs'
// captions, left to right, and of its buttons; no tabs while the band is
// not shown. The tabs are found by their white captions, the buttons by
// their faces, all as wide as one another, on the band's plain ground.
struct MenuBandPlaces
{
    std::vector<QPoint> Tabs;
    std::vector<QPoint> Buttons;
};
MenuBandPlaces MenuBandOn(const QImage& screen);

// The band brought in at the top edge as a person brings it, on its first
// page ("Allgemein"), until it shows its tabs and at least `buttons`
// buttons; where they are, or none when it showed fewer within the bound.
std::optional<MenuBandPlaces> BandBroughtIn(const XDisplay& display, Input& input, size_t buttons);

// The count of pixels that differ between two pictures of the same size.
int DifferentPixels(const QImage& a, const QImage& b, const QRect& area);

// Whether a pixel has the overlay's text colour (light blue) on a screen or
// a printed page.
inline bool OverlayTextPixel(QRgb pixel)
{
    return qBlue(pixel) > 150 && qBlue(pixel) > qRed(pixel) + 30;
}

// The count of pixels of an area brighter than the dark grey of an empty or
// unreadable tile (grey level above 60).
int LitPixels(const QImage& picture, const QRect& area);

// How many pixels of an area are near white (text on the skin).
int LightPixels(const QImage& screen, const QRect& area);

// A radio button's indicator on a skinned form, as the screen shows it: the
// near-white shape whose middle lies nearest `expected` within `reach`
// pixels (the button's label stands to its right and is left out by the
// nearness); none when no shape of an indicator's size is there.
struct RadioIndicator
{
    QRect Box;
    // Near-white pixels of the shape, and whether its middle is dark (the
    // skin's face showing through a ring).
    int Light = 0;
    bool HollowMiddle = false;
};
std::optional<RadioIndicator> RadioIndicatorNear(const QImage& screen, QPoint expected, int reach = 10);

} // namespace realinput
