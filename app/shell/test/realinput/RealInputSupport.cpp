/*
 * Runs the real program on an X server of its own and drives it as a person would, with pointer,
 * keys and window requests. XDisplay starts the server and has to be up first, because the window
 * of another program, the input and the program's run all find it by its display name. Child
 * processes go through SpawnInGroup, which makes each the leader of a process group, so that
 * EndGroup can end it together with what it started. Results are polled for with WaitUntil, from
 * window properties, grabbed pictures and the program's log. The fixture at the end joins the
 * parts: display and study are shared by a suite, while input and run are made anew for each test.
 */
#include "RealInputSupport.h"

#include "DemoStudy.h"
#include "DevodirTestSupport.h"
#include "StudyMarkerPicture.h"
#include "VolumeWriter.h"

#include <QCryptographicHash>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace realinput {

namespace {

namespace fs = std::filesystem;

// The checks read the windows of programs that come and go on their own
// (the viewer's dialogs, the window manager's frames): a window listed a
// moment ago may be gone when it is asked for. Xlib's own handler ends the
// whole test process on that; this one lets the call fail, which each caller
// already takes as "no such window". Any other error is named on stderr and
// left to the check that reads the result.
int ToleratingXErrors(::Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error in a check's request %d: %s\n", static_cast<int>(error->request_code), text);
    // Xlib ignores the returned value; it is coming back at all, instead of exiting, that lets the
    // test process go on.
    return 0;
}

// Opens a connection of the checks' own, with the tolerant handler above.
::Display* OpenCheckConnection(const std::string& name)
{
    // The handler belongs to the process and not to one connection, so setting it again for a
    // further connection changes nothing.
    XSetErrorHandler(ToleratingXErrors);
    return XOpenDisplay(name.c_str());
}

// A file that cannot be opened gives an empty text, just as an empty file does; callers that poll
// a log rely on this before the file exists.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The null-ended array of pointers into a list of texts that exec wants.
std::vector<char*> pointersInto(const std::vector<std::string>& texts)
{
    // The pointers lead into the strings of the list passed in, so that list has to outlive the
    // result and stay unchanged. The extra place reserved is for the closing null.
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// Starts a program without waiting for it and returns its process id, which is also its group's
// id, or -1 when it could not be started. The argument list must hold at least the program's name,
// which is looked up on PATH. The caller has to reap the child, with EndGroup or a wait of its
// own.
pid_t SpawnInGroup(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& output)
{
    const std::vector<char*> argv = pointersInto(arguments);
    const std::vector<char*> envp = pointersInto(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Appending matters where one file serves several starts: ProgramRun hands the same terminal
    // file to each start, and the earlier text stays in it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added, so standard output is already the file when
    // standard error is made a copy of it. Both then write through one open file and their lines
    // keep their order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for the child's own process id. A child 4711 leads group 4711, and a signal
    // sent to -4711 reaches it and the descendants that stayed in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number and leaves the child's id undefined on failure, so the
    // id counts only after a 0.
    return spawned == 0 ? child : -1;
}

// Asks the whole group to end with SIGTERM, gives the leader the stated seconds, then kills the
// group and waits without a limit. The result is the raw wait status, to be taken apart with
// WIFEXITED and its like. The leader must not have been reaped before: waitpid would not find it,
// and the full time would pass.
int EndGroup(pid_t leader, double seconds)
{
    // The negated id makes this check necessary: kill with 0 would signal the test's own process
    // group, and a failed start's -1 would turn into process 1.
    if (leader <= 0)
        return -1;
    ::kill(-leader, SIGTERM);
    int status = -1;
    const bool ended = WaitUntil([&] { return ::waitpid(leader, &status, WNOHANG) == leader; }, seconds, 20);
    if (!ended) {
        ::kill(-leader, SIGKILL);
        ::waitpid(leader, &status, 0);
    }
    return status;
}

namespace {

fs::path sourceFolder()
{
    return fs::path(DEVODIR_SOURCE_DIR);
}

fs::path buildFolder()
{
    return fs::path(DEVODIR_BUILD_DIR);
}

std::string makeFolder(const std::string& prefix)
{
    // mkdtemp writes the unique ending over the six X's in place, so the same string holds the
    // folder's real path afterwards.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

} // namespace

// Polls a condition until it holds or the time is over. The condition is asked at least once, even
// with 0 seconds, and once more after the last pause, so a result that arrives during that pause
// still counts. A slow condition or the last pause can carry the wait beyond the limit. The steady
// clock keeps changes of the system time out of it.
bool WaitUntil(const std::function<bool()>& done, double seconds, int pollMilliseconds)
{
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (true) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
    }
}

// Overlapping places count too, since the search goes on one character after the last find: "aa"
// occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Here seen is how many such lines the caller already knew of, and the line after those is waited
// for. No value means that the line did not come; an empty text means that it came without a
// reading.
std::optional<std::string> NextMeasurementReading(ProgramRun& run, const std::string& logged,
                                                  const std::string& kind, size_t seen)
{
    const std::string head = "Annotation " + logged + ": " + kind + " on image ";
    if (!run.waitForLogCount(head, seen + 1, WaitSeconds))
        return std::nullopt;
    const std::string log = run.log();
    // Steps from one head to the next: with seen = 2 the turns n = 0, 1 and 2 find the first,
    // second and third line. The wait above has made sure that there are seen + 1 of them.
    size_t at = 0;
    for (size_t n = 0; n <= seen; ++n)
        at = log.find(head, n == 0 ? 0 : at + 1);
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The 10 added to this place below is the length of the searched text, so that the rest starts
    // at the reading itself.
    const size_t reading = line.find(", reading ");
    if (reading == std::string::npos)
        return std::string();
    // The log line ends in tabs and the source's place.
    const std::string rest = line.substr(reading + 10);
    // Without a tab, find gives npos and the whole rest is kept.
    return rest.substr(0, rest.find('\t'));
}

// Takes the first number in the text and brings cm² to mm², so that readings in either unit
// compare. "1,234.5 mm²" gives 1234.5: the comma is skipped, and the blank after the 5 ends the
// number. "12.3 cm²" gives 1230. A text without a digit, point or minus gives no value.
std::optional<double> ReadingValue(const std::string& reading)
{
    std::string number;
    for (char c : reading) {
        if (c == ',')
            continue;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            number += c;
        else if (!number.empty())
            break;
    }
    if (number.empty())
        return std::nullopt;
    const double value = std::strtod(number.c_str(), nullptr);
    return reading.find("cm²") != std::string::npos ? value * 100 : value;
}

// Writes into the build folder, replacing an earlier picture of that name. The path is returned
// for a message in either case; neither a failed folder nor a failed save is reported.
std::string SavePicture(const QImage& picture, const std::string& name)
{
    const fs::path folder = buildFolder() / "screenshots" / "realinput";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const std::string path = (folder / (name + ".png")).string();
    picture.save(QString::fromStdString(path), "PNG");
    return path;
}

// An unset variable and an empty one mean the same: the run uses the bare X server.
std::string WindowManagerOfRun()
{
    const char* name = std::getenv("DEVODIR_WINDOW_MANAGER");
    return name != nullptr ? std::string(name) : std::string();
}

// Keeps the results of runs under different window managers apart: "menu" stays "menu" on the bare
// server and becomes "menu-wm" under a manager called wm.
std::string NameInRun(const std::string& name)
{
    const std::string manager = WindowManagerOfRun();
    return manager.empty() ? name : name + "-" + manager;
}

::testing::AssertionResult DesktopToolsInstalled()
{
    // A window manager is asked for only when the run names one, and the message then names it as
    // well.
    const std::string manager = WindowManagerOfRun();
    const bool managerPresent = manager.empty() || devodirtest::OnPath(manager);
    return devodirtest::SetupProvides(
        ::access("/usr/bin/Xvfb", X_OK) == 0 && ::access("/usr/bin/xdotool", X_OK) == 0 && managerPresent,
        "Xvfb and xdotool (packages xvfb, xdotool)" +
            (manager.empty() ? std::string() : " and " + manager + " (package " + manager + ")"));
}

// --- the X server -----------------------------------------------------------------

struct XDisplay::Connection {
    ::Display* display = nullptr;
    // The pointer is still null when the connection could not be opened, and XCloseDisplay takes
    // no null.
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

// Brings up the server, then the checks' connection, then the window manager if the run names one.
// A step that fails leaves m_connection empty, and the reading methods answer that with an empty
// result instead of asking the server.
XDisplay::XDisplay()
{
    // Xvfb picks the first free display number and writes it to the pipe.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return;
    // The depth of 24 is what lets grab() copy pixels as they are.
    const std::string size = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
    // The server inherits the pipe's write end under the same number, since pipe() does not mark
    // it to be closed on exec. With -noreset the server keeps its state when its last client
    // leaves.
    m_server = SpawnInGroup({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", size,
                             "-nolisten", "tcp", "-noreset"},
                            devodirtest::EnvironmentReplacing({}, {}), "");
    ::close(pipeEnds[1]);
    // This process has closed its own write end by now. If the server dies early, the read meets
    // the end of the pipe at once instead of waiting out the limit.
    std::string number;
    pollfd waiting{pipeEnds[0], POLLIN, 0};
    // The number arrives as text ended by a newline, so "99" and a newline make the display ":99".
    // The time limit applies to each character, not to the whole number, and the loop is passed
    // over if the server did not start.
    while (m_server > 0 && ::poll(&waiting, 1, static_cast<int>(WaitSeconds * 1000)) > 0) {
        char c = 0;
        if (::read(pipeEnds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(pipeEnds[0]);
    if (number.empty())
        return;
    m_name = ":" + number;
    auto connection = std::make_unique<Connection>();
    connection->display = OpenCheckConnection(m_name);
    if (connection->display == nullptr)
        return;
    // Stored before the window manager starts, because startWindowManager asks through this
    // connection. It is dropped again if the manager does not take the screen.
    m_connection = std::move(connection);
    const std::string manager = WindowManagerOfRun();
    if (!manager.empty() && !startWindowManager(manager))
        m_connection.reset();
}

// True once the manager has announced itself, and m_windowManager is set only then. Other methods
// read an empty m_windowManager as the bare server, so it must not be set earlier.
bool XDisplay::startWindowManager(const std::string& program)
{
    m_manager = SpawnInGroup({program, "--sm-disable"},
                             devodirtest::EnvironmentReplacing({"DISPLAY"}, {"DISPLAY=" + m_name}), "");
    if (m_manager <= 0)
        return false;
    // A window manager that runs names itself on the root window (the
    // check window of the desktop's window-manager hints).
    ::Display* display = m_connection->display;
    // False lets the atom be created here, as the manager may not have made it yet when the
    // polling starts.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool managing = WaitUntil(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const int read = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                                XA_WINDOW, &type, &format, &count, &after, &data);
            if (data != nullptr)
                XFree(data);
            // A property that is not there also reads as Success, with no items; the count is what
            // shows that the manager has set it.
            return read == Success && count == 1;
        },
        WaitSeconds);
    if (managing)
        m_windowManager = program;
    return managing;
}

XDisplay::~XDisplay()
{
    // The order matters: the connection closes while the server still runs, since Xlib ends the
    // process when it finds its server gone, and the tolerant handler does not cover that. The
    // manager, itself a client, goes before the server too. EndGroup passes over a process that
    // was not started.
    m_connection.reset();
    EndGroup(m_manager, 5);
    EndGroup(m_server, 5);
}

namespace {

// Whether a window manager manages the window: it carries WM_STATE.
bool carriesWmState(::Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A length of 0 fetches no content and just tells whether the property exists: its type comes
    // back as None when it does not. A window that has gone fails the call and counts as not
    // managed.
    const bool carries = XGetWindowProperty(display, window, XInternAtom(display, "WM_STATE", False), 0, 0, False,
                                            AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                         type != None;
    if (data != nullptr)
        XFree(data);
    return carries;
}

// The shown top-level windows with their titles, bottom first, as the
// window manager stacks them (_NET_CLIENT_LIST_STACKING); on the bare X
// server as the server stacks its root's children.
std::vector<std::pair<Window, std::string>> stackedWindows(::Display* display)
{
    std::vector<std::pair<Window, std::string>> titles;
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    // The length counts 32-bit units, so up to 4096 windows are read. An absent or empty list
    // leads to the server's own tree below.
    if (XGetWindowProperty(display, root, stacking, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count > 0) {
        // Xlib hands out items of format 32 as longs, whatever a long's size, and Window is an
        // unsigned long, so the list can be read in place. It is copied before data is freed.
        const auto* list = reinterpret_cast<const Window*>(data);
        windows.assign(list, list + count);
    } else {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &childCount) != 0 &&
            children != nullptr) {
            windows.assign(children, children + childCount);
            XFree(children);
        }
    }
    if (data != nullptr)
        XFree(data);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    for (const Window window : windows) {
        XWindowAttributes attributes;
        // Leaves out windows that have gone since the list was read, and those that are not mapped
        // or have an unmapped parent.
        if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        unsigned char* name = nullptr;
        std::string title;
        if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                               &name) == Success &&
            name != nullptr)
            title.assign(reinterpret_cast<const char*>(name), count);
        if (name != nullptr)
            XFree(name);
        // Programs that set no UTF-8 title may still carry the older WM_NAME, which XFetchName
        // reads.
        if (title.empty()) {
            char* plain = nullptr;
            if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
                title = plain;
                XFree(plain);
            }
        }
        // A window without a title is left out altogether, so the result can be shorter than the
        // server's list.
        if (!title.empty())
            titles.emplace_back(window, title);
    }
    return titles;
}

} // namespace

std::vector<std::string> XDisplay::stackedWindowTitles() const
{
    std::vector<std::string> titles;
    if (!m_connection)
        return titles;
    for (const auto& [window, title] : stackedWindows(m_connection->display))
        titles.push_back(title);
    return titles;
}

// Gives the window's inside without the manager's frame, in screen coordinates. Of several windows
// with this title the lowest in the stack is taken, as the list runs bottom first.
std::optional<QRect> XDisplay::placeOfWindowTitled(const std::string& title) const
{
    if (!m_connection)
        return std::nullopt;
    ::Display* display = m_connection->display;
    for (const auto& [window, name] : stackedWindows(display)) {
        XWindowAttributes attributes;
        // The attributes give a position relative to the parent, which under a window manager is
        // usually the frame. Translating the window's own corner (0, 0) to the root gives the
        // place on the screen.
        int x = 0;
        int y = 0;
        Window child = 0;
        if (name != title || XGetWindowAttributes(display, window, &attributes) == 0 ||
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
            continue;
        return QRect(x, y, attributes.width, attributes.height);
    }
    return std::nullopt;
}

// Finds the program's own window under a screen point, not the frame around it. The result is 0
// when just the root is there, or when a manager runs and nothing under the point carries
// WM_STATE, as with a window the manager was told to leave alone.
unsigned long XDisplay::clientWindowAt(QPoint at) const
{
    if (!m_connection)
        return 0;
    ::Display* display = m_connection->display;
    const Window root = DefaultRootWindow(display);
    const auto isClient = [&](Window window) { return carriesWmState(display, window); };
    int x = 0;
    int y = 0;
    Window top = 0;
    // Translating from the root to the root leaves the point as it is; the call is made for its
    // last result, the root's topmost shown child at that point.
    if (XTranslateCoordinates(display, root, root, at.x(), at.y(), &x, &y, &top) == 0 || top == 0)
        return 0;
    // The manager's frame holds the client and the frame's own decoration
    // windows, the client among them (breadth first, as a desktop's tools
    // look for it).
    std::vector<Window> level{top};
    // Each turn looks at one depth: the root's child first, then its children, then theirs. A
    // window the manager did not put into a frame is found in the first turn.
    while (!level.empty()) {
        std::vector<Window> next;
        for (const Window window : level) {
            if (isClient(window))
                return window;
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int childCount = 0;
            if (XQueryTree(display, window, &rootReturn, &parent, &children, &childCount) != 0 &&
                children != nullptr) {
                next.insert(next.end(), children, children + childCount);
                XFree(children);
            }
        }
        level = std::move(next);
    }
    // The bare X server sets no WM_STATE: the root's child is the window.
    return m_windowManager.empty() ? top : 0;
}

// Reads a property that the window manager keeps up to date. Where it is absent, as on the bare
// server, the result is 0, the same as for no active window.
unsigned long XDisplay::activeWindow() const
{
    if (!m_connection)
        return 0;
    ::Display* display = m_connection->display;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1)
        window = *reinterpret_cast<const Window*>(data);
    if (data != nullptr)
        XFree(data);
    return window;
}

std::string XDisplay::activeWindowTitle() const
{
    const unsigned long active = activeWindow();
    if (active == 0)
        return std::string();
    // The connection needs no check here: activeWindow() gives 0 without one, and that has
    // returned above.
    for (const auto& [window, title] : stackedWindows(m_connection->display))
        if (window == active)
            return title;
    return std::string();
}

// Copies part of the screen as it is shown, with whatever windows lie over each other there. The
// area has to lie within the screen: otherwise the server refuses, the error handler lets that
// pass, and the picture comes back empty.
QImage XDisplay::grab(const QRect& area) const
{
    if (!m_connection)
        return QImage();
    ::Display* display = m_connection->display;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(),
                              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return QImage();
    QImage picture(area.width(), area.height(), QImage::Format_RGB32);
    // A 24-bit screen's pixels come as 32-bit words in the machine's order,
    // red in bits 16..23: line by line as they are.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        if (direct) {
            // Lines are stepped by the image's own byte count, as they may be padded beyond the
            // width.
            const auto* source = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < area.width(); ++x)
                line[x] = 0xFF000000u | source[x];
            // The top byte carries no colour on the X side but has to be 0xFF in Format_RGB32:
            // 0x00123456 becomes 0xFF123456.
            continue;
        }
        for (int x = 0; x < area.width(); ++x) {
            // For other layouts XGetPixel sorts out the word size and byte order, one pixel at a
            // time and so more slowly.
            const unsigned long pixel = XGetPixel(image, x, y);
            line[x] = qRgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                           static_cast<int>(pixel & 0xFF));
        }
    }
    // Frees the pixel data along with the image; the picture holds its own copy by now.
    XDestroyImage(image);
    return picture;
}

// Adds the state of the desktop to a failure message. Two windows A and B, B on top, give: (under
// no window manager, stacked bottom first: "A" < "B").
std::string Stacking(const XDisplay& display)
{
    std::string titles;
    for (const std::string& title : display.stackedWindowTitles())
        titles += (titles.empty() ? "" : " < ") + ("\"" + title + "\"");
    return " (under " +
           (display.windowManager().empty() ? std::string("no window manager") : display.windowManager()) +
           ", stacked bottom first: " + titles + ")";
}

// --- other programs on the display ------------------------------------------------

struct OtherClient::Connection {
    ::Display* display = nullptr;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

namespace {

// Sets a property of 32-bit items (format 32 takes longs).
void setCardinals(::Display* display, Window window, const char* name, Atom type, const std::vector<long>& values)
{
    XChangeProperty(display, window, XInternAtom(display, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

} // namespace

OtherClient::OtherClient(const XDisplay& display, const std::string& title, const QRect& place, QRgb colour)
    : OtherClient(display, title, place, colour, Kind::Program)
{
}

// Creates and shows a plain coloured window on a connection of its own. If the display cannot be
// opened, the constructor returns early and m_connection and m_window stay unset. Title, hints and
// dock properties are set before the window is mapped, as a manager reads them when it takes the
// window over.
OtherClient::OtherClient(const XDisplay& display, const std::string& title, const QRect& place, QRgb colour,
                         Kind kind)
{
    auto connection = std::make_unique<Connection>();
    connection->display = OpenCheckConnection(display.name());
    if (connection->display == nullptr)
        return;
    ::Display* x = connection->display;
    const Window root = DefaultRootWindow(x);
    XSetWindowAttributes attributes{};
    // Drops the alpha byte of the QRgb, so 0xFF336699 becomes the pixel value 0x336699. The server
    // paints this background itself, so the window shows its colour without a loop that answers
    // paint events.
    attributes.background_pixel = colour & 0xFFFFFFu;
    const Window window = XCreateWindow(x, root, place.x(), place.y(), static_cast<unsigned>(place.width()),
                                        static_cast<unsigned>(place.height()), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel, &attributes);
    XStoreName(x, window, title.c_str());
    // The same title once more as UTF-8 bytes, which is the one stackedWindows reads first.
    XChangeProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), XInternAtom(x, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // Placed where asked, as a program that remembers its place.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = place.x();
    hints.y = place.y();
    hints.width = place.width();
    hints.height = place.height();
    XSetWMNormalHints(x, window, &hints);
    XWMHints input{};
    // Tells the window manager that this window takes the keyboard when it is activated.
    input.flags = InputHint;
    input.input = True;
    XSetWMHints(x, window, &input);
    if (kind == Kind::Panel || kind == Kind::TopPanel) {
        // A dock reserving the strip, told before it is shown.
        const int height = place.height();
        const bool top = kind == Kind::TopPanel;
        setCardinals(x, window, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                     {static_cast<long>(XInternAtom(x, "_NET_WM_WINDOW_TYPE_DOCK", False))});
        // left, right, top, bottom, then where each strip starts and ends.
        if (top) {
            // For a top panel 40 high, the third value is 40 and the ninth and tenth give its
            // extent along the edge. QRect's right() is the last pixel inside, left + width - 1,
            // and the strut's end is inclusive as well.
            setCardinals(x, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
                         {0, 0, height, 0, 0, 0, 0, 0, place.left(), place.right(), 0, 0});
            // The shorter form repeats the first four values for managers that do not read the
            // partial one.
            setCardinals(x, window, "_NET_WM_STRUT", XA_CARDINAL, {0, 0, height, 0});
        } else {
            setCardinals(x, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
                         {0, 0, 0, height, 0, 0, 0, 0, 0, 0, place.left(), place.right()});
            setCardinals(x, window, "_NET_WM_STRUT", XA_CARDINAL, {0, 0, 0, height});
        }
        // Without a manager nobody works out the area left free, so the panel writes it on the
        // root itself, as x, y, width and height. A top panel 40 high gives 0, 40, the screen's
        // width and its height less 40; a bottom panel ends the area at its own upper edge.
        if (display.windowManager().empty())
            setCardinals(x, root, "_NET_WORKAREA", XA_CARDINAL,
                         top ? std::vector<long>{0, height, ScreenWidth, ScreenHeight - height}
                             : std::vector<long>{0, 0, ScreenWidth, place.top()});
    }
    XMapRaised(x, window);
    // Waits until the server has carried out all requests so far, so that other connections,
    // xdotool's among them, find the window.
    XSync(x, False);
    // A window manager that has only just taken the screen may pass over a
    // window mapped meanwhile: mapped again until it manages it (WM_STATE).
    if (!display.windowManager().empty()) {
        // The condition does work as well: each look that finds the window unmanaged asks for it
        // to be mapped again, half a second apart.
        WaitUntil(
            [&] {
                const bool managed = carriesWmState(x, window);
                if (!managed) {
                    XMapRaised(x, window);
                    XSync(x, False);
                }
                return managed;
            },
            WaitSeconds, 500);
    }
    m_connection = std::move(connection);
    m_window = window;
}

std::unique_ptr<OtherClient> OtherClient::BottomPanel(const XDisplay& display, int height, QRgb colour)
{
    return std::unique_ptr<OtherClient>(new OtherClient(
        display, "Panel", QRect(0, ScreenHeight - height, ScreenWidth, height), colour, Kind::Panel));
}

std::unique_ptr<OtherClient> OtherClient::TopPanel(const XDisplay& display, int height, QRgb colour)
{
    return std::unique_ptr<OtherClient>(
        new OtherClient(display, "Panel", QRect(0, 0, ScreenWidth, height), colour, Kind::TopPanel));
}

// Destroying the object closes its connection, and the server then removes the window with it. The
// destructor is defaulted here because Connection is a complete type only in this place.
OtherClient::~OtherClient() = default;

// The area that panels leave free, or no value when nobody has set it or the server is not up.
std::optional<QRect> WorkArea(const XDisplay& display)
{
    if (!display.running())
        return std::nullopt;
    // A connection of the check's own: the display's is not handed out.
    ::Display* x = OpenCheckConnection(display.name());
    if (x == nullptr)
        return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<QRect> area;
    // Each desktop has four values, x, y, width and height; reading just four takes those of the
    // first desktop.
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count >= 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        area = QRect(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                     static_cast<int>(values[3]));
    }
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(x);
    return area;
}

::testing::AssertionResult PanelShown(const XDisplay& display, PanelEdge edge, int height, QRgb colour,
                                      std::unique_ptr<OtherClient>& panel)
{
    // The caller's pointer receives the panel before anything is checked, so the panel stays up
    // for as long as the caller keeps it, also after a failure.
    panel = edge == PanelEdge::Top ? OtherClient::TopPanel(display, height, colour)
                                   : OtherClient::BottomPanel(display, height, colour);
    if (!panel->shown())
        return ::testing::AssertionFailure() << "the panel did not show";
    const QRect workArea(0, edge == PanelEdge::Top ? height : 0, ScreenWidth, ScreenHeight - height);
    std::optional<QRect> area;
    // The condition stores each area it reads, so after a timeout the message below can name the
    // last one seen. An area without a value is unequal to the expected one.
    if (WaitUntil([&] { return (area = WorkArea(display)) == workArea; }, WaitSeconds))
        return ::testing::AssertionSuccess();
    const auto text = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) +
               "," + std::to_string(r.y());
    };
    return ::testing::AssertionFailure()
           << "the work area is not " << text(workArea) << (area ? " but " + text(*area) : std::string())
           << Stacking(display);
}

// --- input ------------------------------------------------------------------------

std::string Input::run(const std::vector<std::string>& arguments)
{
    // Runs one xdotool command on the test's display, waits for it, and returns what it printed,
    // errors included. An empty text can mean that it printed nothing or that it did not start.
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // mkstemp creates the file under a free name; its descriptor is closed because the child opens
    // the file by name. If no file can be made, the command still runs and its output is dropped.
    std::string name = (fs::temp_directory_path() / "devodir-xdotool-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        ::close(fd);
    const std::string output = fd >= 0 ? name : "";
    const pid_t child = SpawnInGroup(
        command, devodirtest::EnvironmentReplacing({"DISPLAY"}, {"DISPLAY=" + m_display.name()}), output);
    if (child > 0) {
        int status = 0;
        devodirtest::WaitForChild(child, status, "xdotool");
    }
    const std::string text = output.empty() ? std::string() : fileText(output);
    if (!output.empty())
        ::unlink(output.c_str());
    return text;
}

std::string Input::windowUnderPointer()
{
    const std::string location = run({"getmouselocation", "--shell"});
    const size_t at = location.find("WINDOW=");
    if (at == std::string::npos)
        return std::string();
    // The 7 is the length of "WINDOW=". From a line "WINDOW=123" this cuts out "123", up to the
    // end of the line.
    return location.substr(at + 7, location.find('\n', at) - at - 7);
}

void Input::focusWindowUnderPointer()
{
    // What a desktop's window manager does for the window a person works
    // in; the bare X server leaves the keyboard with whatever window the
    // pointer is over, which Qt does not take as focus.
    if (!m_display.windowManager().empty())
        return;
    const std::string window = windowUnderPointer();
    if (window.empty())
        return;
    // A window that has the keyboard keeps it (a window manager activates a
    // window once, not at every key).
    std::string focused = run({"getwindowfocus"});
    // xdotool ends its output with a newline, which would make the comparison with the bare window
    // number fail.
    while (!focused.empty() && (focused.back() == '\n' || focused.back() == ' '))
        focused.pop_back();
    if (focused != window)
        run({"windowfocus", "--sync", window});
}

void Input::moveTo(QPoint at)
{
    // No --sync: it waits for the pointer to move, and forever when it is
    // there already.
    run({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
}

void Input::press(int button)
{
    // The button stays down on the server after this xdotool has ended, so moves sent next are a
    // drag until release() is called for the same button.
    run({"mousedown", std::to_string(button)});
}

void Input::release(int button)
{
    run({"mouseup", std::to_string(button)});
}

void Input::click(QPoint at, int button)
{
    moveTo(at);
    run({"click", std::to_string(button)});
}

void Input::doubleClick(QPoint at, int button)
{
    moveTo(at);
    // Both clicks come from one xdotool run, 80 ms apart. Two runs would add the time a process
    // takes to start, and the pair could miss the desktop's double-click time.
    run({"click", "--repeat", "2", "--delay", "80", std::to_string(button)});
}

void Input::drag(int button, QPoint from, QPoint to, int steps)
{
    // One xdotool run: the moves follow each other as quickly as a hand's.
    std::vector<std::string> command{"mousemove", std::to_string(from.x()), std::to_string(from.y()),
                                     "mousedown", std::to_string(button)};
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the last point exactly on the target: from x = 100 to
        // 200 in 4 steps the moves go to 125, 150, 175 and 200. With steps = 0 the button goes
        // down and up at the start.
        const QPoint at = from + (to - from) * i / steps;
        command.insert(command.end(),
                       {"sleep", "0.03", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
    }
    // The pause gives the program time to take in the last move before the button comes up.
    command.insert(command.end(), {"sleep", "0.1", "mouseup", std::to_string(button)});
    run(command);
}

// A positive count turns the wheel towards the user, a negative one away: -3 clicks button 4 three
// times, and 0 sends nothing.
void Input::wheel(int notches)
{
    // Buttons 4 and 5 are the wheel's steps away from and towards the user.
    const std::string button = notches > 0 ? "5" : "4";
    for (int i = 0; i < std::abs(notches); ++i)
        run({"click", button});
}

// On the bare server the keyboard is first given to the window under the pointer, so the pointer's
// place decides who gets the key. Under a window manager the key goes to the window that is active
// already; focusAt() or activateTitled() has to come first.
void Input::key(const std::string& name)
{
    focusWindowUnderPointer();
    run({"key", name});
}

void Input::focusAt(QPoint at)
{
    moveTo(at);
    if (m_display.windowManager().empty()) {
        focusWindowUnderPointer();
        return;
    }
    // As a person does with the task bar or Alt+Tab: the window manager is
    // asked to activate the window, the program's own one inside the frame
    // the pointer is over (the manager takes no request for its frame,
    // and xdotool's --sync would wait out its own limit for that), and the
    // check waits until the manager says it is active.
    const unsigned long window = m_display.clientWindowAt(at);
    if (window == 0) {
        ADD_FAILURE() << "no window of the program under (" << at.x() << "," << at.y() << ")";
        return;
    }
    // A window that is active already needs no request and no wait.
    if (m_display.activeWindow() == window)
        return;
    run({"windowactivate", std::to_string(window)});
    EXPECT_TRUE(WaitUntil([&] { return m_display.activeWindow() == window; }, WaitSeconds))
        << "the window manager did not activate the window under (" << at.x() << "," << at.y() << ")";
}

// Brings a window to the front by its whole title and gives it the keyboard. The title becomes
// part of a regular expression, so signs such as brackets or dots in it act as a pattern.
bool Input::activateTitled(const std::string& title)
{
    std::istringstream found(run({"search", "--onlyvisible", "--name", "^" + title + "$"}));
    unsigned long window = 0;
    // The first number printed is the window used; with no match there is no number to read, and
    // the call gives up.
    if (!(found >> window))
        return false;
    // Without a manager there is nobody to ask for activation, so raising and focusing are done
    // one by one.
    if (m_display.windowManager().empty()) {
        run({"windowraise", std::to_string(window)});
        run({"windowfocus", "--sync", std::to_string(window)});
        return true;
    }
    run({"windowactivate", std::to_string(window)});
    return WaitUntil([&] { return m_display.activeWindow() == window; }, WaitSeconds);
}

// True says that the window was found, not that it has arrived: neither request waits for the
// move, and a window manager may settle on another place. Read the place back where it matters.
bool Input::placeTitled(const std::string& title, const QRect& place)
{
    std::istringstream found(run({"search", "--onlyvisible", "--name", "^" + title + "$"}));
    unsigned long window = 0;
    if (!(found >> window))
        return false;
    const std::string id = std::to_string(window);
    run({"windowmove", id, std::to_string(place.x()), std::to_string(place.y())});
    run({"windowsize", id, std::to_string(place.width()), std::to_string(place.height())});
    return true;
}

// Lists the inner places of the shown windows with exactly this title. xdotool finds the windows
// and, in the same run, prints the geometry of each one found.
std::vector<QRect> Input::windowsTitled(const std::string& title)
{
    // Blocks of lines KEY=value, one a window, each from its WINDOW line on.
    const std::string shell =
        run({"search", "--onlyvisible", "--name", "^" + title + "$", "getwindowgeometry", "--shell", "%@"});
    std::vector<QRect> windows;
    size_t block = shell.find("WINDOW=");
    while (block != std::string::npos) {
        const size_t next = shell.find("WINDOW=", block + 1);
        // The newline put in front lets a key be looked for at the start of a line, so "X" is
        // found also when it would come first and is not mistaken for the end of another key.
        const std::string lines = "\n" + shell.substr(block, next == std::string::npos ? next : next - block);
        const auto value = [&](const std::string& key) -> std::optional<int> {
            const size_t at = lines.find("\n" + key + "=");
            if (at == std::string::npos)
                return std::nullopt;
            // Skips the newline, the key and the equals sign: for "X" that is 3 characters, and
            // "X=30" gives 30. atoi stops at the end of the line.
            return std::atoi(lines.c_str() + at + key.size() + 2);
        };
        const std::optional<int> x = value("X");
        const std::optional<int> y = value("Y");
        const std::optional<int> width = value("WIDTH");
        const std::optional<int> height = value("HEIGHT");
        // A block without one of the four values is left out rather than filled with zeros.
        if (x && y && width && height)
            windows.emplace_back(*x, *y, *width, *height);
        block = next;
    }
    return windows;
}

std::optional<QRect> Input::windowTitled(const std::string& title)
{
    const std::vector<QRect> windows = windowsTitled(title);
    return windows.empty() ? std::nullopt : std::optional<QRect>(windows.front());
}

// The two commands are chained in one run: the first finds the focused window, and the second
// prints the name of what the first found.
std::string Input::focusedWindowTitle()
{
    std::string title = run({"getwindowfocus", "getwindowname"});
    while (!title.empty() && (title.back() == '\n' || title.back() == ' '))
        title.pop_back();
    return title;
}

// --- the demo study and the program --------------------------------------------------

DemoStudy::DemoStudy() : m_root(makeFolder("devodir-realinput-study")), m_folder(m_root + "/study")
{
    // The writer's output goes beside the study folder and not into it, so that it is not copied
    // into a run along with the images.
    const pid_t writer =
        SpawnInGroup({(buildFolder() / "tools" / "demo_study" / "make_demo_study").string(), m_folder},
                     devodirtest::EnvironmentReplacing({}, {}), m_root + "/make_demo_study.txt");
    int status = -1;
    if (writer > 0)
        devodirtest::WaitForChild(writer, status, "make_demo_study");
    // The last condition looks for one of the study's files, so an exit code of 0 alone does not
    // count as written.
    m_written =
        writer > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(m_folder + "/IM0121");
}

// Writes the study in this process, so that a check can change each slice before it reaches the
// disk. Files are numbered from 1, and the first one that fails ends the loop with m_written
// false.
DemoStudy::DemoStudy(const std::function<void(ctstudy::CtSlice&)>& change)
    : m_root(makeFolder("devodir-realinput-study")), m_folder(m_root + "/study")
{
    std::error_code made;
    fs::create_directories(m_folder, made);
    std::string error;
    m_written = !made;
    for (int32_t n = 1; m_written && n <= ctstudy::DemoFileCount; ++n) {
        ctstudy::CtSlice slice = ctstudy::DemoSlice(n);
        change(slice);
        m_written = ctstudy::WriteCtSliceFile((fs::path(m_folder) / ctstudy::DemoFileName(n)).string(), slice, error);
    }
}

DemoStudy::~DemoStudy()
{
    // Errors are taken in a code because a destructor must not throw.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

ProgramRun::ProgramRun(const XDisplay& display, const DemoStudy& study) : ProgramRun(display, study, Boxes::Answered)
{
}

// The temporary and terminal paths are built from m_home, so the class has to declare m_home
// before them; members are initialised in the order of their declaration.
ProgramRun::ProgramRun(const XDisplay& display, const DemoStudy& study, Boxes boxes)
    : m_home(makeFolder("devodir-realinput-home")), m_temp(m_home + "/tmp"),
      m_terminal(m_home + "/terminal.txt"), m_boxes(boxes)
{
    // The work folder with the study already in it (scripts/run would
    // write the same bytes itself).
    fs::create_directories(workFolder());
    // Each run gets a copy of its own, so what the program does to its files does not reach the
    // study that the tests share.
    fs::copy(study.folder(), fs::path(workFolder()) / "study", fs::copy_options::recursive);
    start(display, {});
}

ProgramRun::ProgramRun(const XDisplay& display, const DemoStudy& study, const std::string& settings)
    : m_home(makeFolder("devodir-realinput-home")), m_temp(m_home + "/tmp"), m_terminal(m_home + "/terminal.txt")
{
    fs::create_directories(workFolder());
    fs::copy(study.folder(), fs::path(workFolder()) / "study", fs::copy_options::recursive);
    // The unnamed stream closes at the end of this statement, so the settings are on the disk
    // before the program starts.
    std::ofstream(fs::path(workFolder()) / "zuvor.ini", std::ios::binary) << settings;
    start(display, {});
}

ProgramRun::ProgramRun(const XDisplay& display, const std::string& settings,
                       const std::vector<std::string>& arguments, Boxes boxes)
    : m_home(makeFolder("devodir-realinput-home")), m_temp(m_home + "/tmp"),
      m_terminal(m_home + "/terminal.txt"), m_boxes(boxes)
{
    // scripts/run copies the demo's configuration only where the work
    // folder has no file of that name.
    fs::create_directories(workFolder());
    std::ofstream(fs::path(workFolder()) / "zuvor.ini", std::ios::binary) << settings;
    start(display, arguments);
}

ProgramRun::ProgramRun(const XDisplay& display, const std::string& settings,
                       const std::vector<std::string>& arguments,
                       const std::function<void(const std::string& workFolder)>& prepare)
    : m_home(makeFolder("devodir-realinput-home")), m_temp(m_home + "/tmp"), m_terminal(m_home + "/terminal.txt")
{
    fs::create_directories(workFolder());
    std::ofstream(fs::path(workFolder()) / "zuvor.ini", std::ios::binary) << settings;
    // Called when the settings are in place and the program is not yet running, so it can add
    // files to the work folder or replace the settings.
    prepare(workFolder());
    start(display, arguments);
}

std::string ProgramRun::workFolder() const
{
    return m_home + "/.local/share/devodir-demo";
}

std::string ProgramRun::workFile(const std::string& name) const
{
    return (fs::path(workFolder()) / name).string();
}

// Ends the program and starts it again in the same home, so it meets the files its last run left
// behind. The new start has no arguments.
void ProgramRun::restart(const XDisplay& display)
{
    stop();
    // The first start's log stays beside, out of the new start's way.
    std::error_code ignored;
    const fs::path logs = fs::path(m_temp) / "Devodir" / "Log";
    // One earlier log is kept: the older one is removed first, since a folder cannot be renamed
    // onto one that holds files. With the log moved away, log() and the waits see just the new
    // start's lines, while the terminal text goes on growing.
    fs::remove_all(m_temp + "/earlier-log", ignored);
    fs::rename(logs, m_temp + "/earlier-log", ignored);
    m_pid = -1;
    m_status = -1;
    start(display, {});
}

void ProgramRun::start(const XDisplay& display, const std::vector<std::string>& arguments)
{
    fs::create_directories(m_temp);
    m_pid = spawnRun(display, arguments);
}

// Starts the program a second time in the same home while the first may still run; m_pid goes on
// naming the first. The result is the exit code, or 128 plus the signal's number (143 for SIGTERM,
// which is 15), or -1 when it did not start or was still running at the limit and was ended.
int ProgramRun::startAgain(const XDisplay& display, const std::vector<std::string>& arguments, double seconds)
{
    const pid_t second = spawnRun(display, arguments);
    if (second <= 0)
        return -1;
    int status = -1;
    if (WaitUntil([&] { return ::waitpid(second, &status, WNOHANG) == second; }, seconds, 50))
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    EndGroup(second, 5);
    return -1;
}

pid_t ProgramRun::spawnRun(const XDisplay& display, const std::vector<std::string>& arguments) const
{
    // A session as a person's desktop has it: no runtime folder, the X
    // server's display, the log at DEBUG.
    std::vector<std::string> settings{"HOME=" + m_home, "TMPDIR=" + m_temp, "DISPLAY=" + display.name(),
                                      "DEVODIR_BUILD_DIR=" + buildFolder().string(), "KV_LOGLEVEL=DEBUG"};
    // The variable is also on the list of replaced names below, so a value in the tester's own
    // environment does not decide this.
    if (m_boxes == Boxes::Answered)
        settings.push_back("DEVODIR_UNATTENDED=1");
    const std::vector<std::string> environment = devodirtest::EnvironmentReplacing(
        {"QT_QPA_PLATFORM", "KV_CFG_PATH", "TMPDIR", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "HOME",
         "XDG_DATA_HOME", "DEVODIR_BUILD_DIR", "KV_LOGENABLED", "KV_LOGLEVEL", "DEVODIR_UNATTENDED"},
        settings);
    std::vector<std::string> command{(sourceFolder() / "scripts" / "run").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return SpawnInGroup(command, environment, m_terminal);
}

ProgramRun::~ProgramRun()
{
    // The program has to be gone before its folders are removed, or it could write into them
    // again.
    stop();
    std::error_code ignored;
    // The run command gives a work folder as deep as this home's a short
    // runtime folder under /tmp, named by the work folder's hash.
    const std::string work = workFolder();
    // This has to match the name the script makes: the first 12 of the 40 hexadecimal digits of
    // the SHA-1 of the work folder's path.
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(work), QCryptographicHash::Sha1).toHex();
    fs::remove_all("/tmp/devodir-run-" + std::to_string(::getuid()) + "-" + hash.left(12).toStdString(), ignored);
    fs::remove_all(m_home, ignored);
}

// Reads all log files again at each call and joins them in the order the folder lists them, which
// need not be the order of time. Before the program has made the folder, the text is empty.
std::string ProgramRun::log() const
{
    std::error_code ignored;
    std::string text;
    for (const auto& entry : fs::directory_iterator(fs::path(m_temp) / "Devodir" / "Log", ignored))
        text += fileText(entry.path().string());
    return text;
}

std::string ProgramRun::logTail() const
{
    const std::string text = log();
    // Keeps the last 6000 bytes: a log of 10000 starts at byte 4000, a shorter one is given whole.
    return "\n--- log ---\n" + text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
}

std::string ProgramRun::terminal() const
{
    return fileText(m_terminal);
}

// The process id is cleared once the program has been reaped, and the text is empty from then on.
std::string ProgramRun::mappedFiles() const
{
    // scripts/run ends by replacing itself with the program.
    return m_pid > 0 ? fileText("/proc/" + std::to_string(m_pid) + "/maps") : std::string();
}

std::vector<std::string> ProgramRun::logLinesAt(const std::string& level) const
{
    std::vector<std::string> lines;
    std::istringstream text(log());
    std::string line;
    while (std::getline(text, line))
        if (line.find("\t[" + level + "]\t") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Looks without waiting and, if the program has ended, reaps it. That can happen once only, so the
// result is kept in m_status and m_pid becomes -1; later calls answer from that. A program that
// did not start counts as finished.
bool ProgramRun::finished()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // A signal is told as a shell does, 128 plus its number, so SIGKILL gives 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Whatever the program started goes with it.
        ::kill(-m_pid, SIGKILL);
        // Cleared after the kill above, which still needs the number as the group's id.
        m_pid = -1;
        return true;
    }
    return false;
}

// Stops waiting early when the program has ended, as no more lines will come then. The log is read
// once more at the end, because the last lines may have been written between reading it and
// noticing the end. The condition is thus asked again after it held, and should have no effects of
// its own.
bool ProgramRun::waitForLogWhere(const std::function<bool(const std::string&)>& done, double seconds)
{
    return WaitUntil([&] { return done(log()) || finished(); }, seconds) && done(log());
}

bool ProgramRun::waitForLog(const std::string& text, double seconds)
{
    return waitForLogWhere([&](const std::string& log) { return log.find(text) != std::string::npos; },
                           seconds);
}

bool ProgramRun::waitForLogCount(const std::string& text, size_t count, double seconds)
{
    return waitForLogWhere([&](const std::string& log) { return Occurrences(log, text) >= count; }, seconds);
}

bool ProgramRun::waitForStudy(double seconds)
{
    // The three marks are looked for independently, so the order in which they reach the log does
    // not matter.
    return waitForLogWhere(
        [](const std::string& log) {
            const size_t loads = Occurrences(log, "LoadSerie (number of files: ");
            // The start's sequence selects the viewport of the last series
            // it loaded as its last step: a click before that loses its
            // selection.
            return loads >= 7 && log.find("First study image painted ") != std::string::npos &&
                   log.find("Start-up phase end of sequence") != std::string::npos;
        },
        seconds);
}

// Gives the exit code as finished() stored it, or -1 while the program still runs; it is not ended
// here.
int ProgramRun::waitForExit(double seconds)
{
    WaitUntil([&] { return finished(); }, seconds, 50);
    return m_pid <= 0 ? m_status : -1;
}

// Can be called again or after finished(), since a cleared m_pid makes it return at once. If a
// signal ended the program, m_status is -1 here, unlike the 128 plus number that finished()
// stores.
void ProgramRun::stop()
{
    if (m_pid <= 0)
        return;
    const int status = EndGroup(m_pid, 10);
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
}

// --- the fixture on the demo study ---------------------------------------------------

std::unique_ptr<XDisplay> DemoProgramTest::display;
std::unique_ptr<DemoStudy> DemoProgramTest::study;

void DemoProgramTest::SetUpTestSuite()
{
    // Nothing is reported at this point; SetUp asks the same question and fails each test before
    // it touches the empty display.
    if (!DesktopToolsInstalled())
        return;
    display = std::make_unique<XDisplay>();
    study = std::make_unique<DemoStudy>();
}

void DemoProgramTest::TearDownTestSuite()
{
    // The members are static and would otherwise hold the server and the study's folder until the
    // process ends.
    study.reset();
    display.reset();
}

void DemoProgramTest::SetUp()
{
    // The lung series' image (bottom left), clear of the navigation window.
    const QPoint onTheLungImage(330, 760);
    // These checks go from the ground up, and a failed one returns from SetUp, so the lines after
    // it can use the display and the study without asking again.
    ASSERT_TRUE(DesktopToolsInstalled());
    ASSERT_TRUE(display != nullptr && display->running()) << "Xvfb (or its window manager) did not start";
    ASSERT_TRUE(study->written()) << "make_demo_study did not write the study";
    input = std::make_unique<Input>(*display);
    const std::string ini = settings();
    // Settings from the test choose the constructor that writes them; boxes() is used only when
    // there are none.
    run = ini.empty() ? std::make_unique<ProgramRun>(*display, *study, boxes())
                      : std::make_unique<ProgramRun>(*display, *study, ini);
    ASSERT_TRUE(run->waitForStudy(90)) << run->terminal() << logTail();
    waitForShownStudy();
    // A fatal failure inside a called function returns from that function alone, so it has to be
    // asked for here before the input goes on.
    if (HasFatalFailure())
        return;
    // The program's window has the keyboard, as on a desktop.
    input->focusAt(onTheLungImage);
    settleAfterFocus();
}

// Grabs until two pictures in a row are equal, and gives back the newest one even if the area did
// not come to rest in time. Without a connection both grabs are empty and equal, and the empty
// picture is returned.
QImage XDisplay::stillGrab(const QRect& area, double seconds, int pollMs) const
{
    QImage last = grab(area);
    WaitUntil(
        [&] {
            QImage next = grab(area);
            const bool same = next == last;
            // Kept also when it differs, so that the next grab is compared with the newest picture
            // and not with the first.
            last = std::move(next);
            return same;
        },
        seconds, pollMs);
    return last;
}

QImage DemoProgramTest::still(const QRect& area, double seconds)
{
    return display->stillGrab(area, seconds, 250);
}

std::string DemoProgramTest::logTail() const
{
    return run->logTail();
}

// Opens the navigation window with a right click, waits until it is where the caller's test
// accepts it, and pins it. Returns its place on the screen, or reports a failure without ending
// the test and returns no value.
std::optional<QRect>
DemoProgramTest::openPinnedNavigationWindow(QPoint at, const std::function<bool(QPoint corner)>& placed)
{
    input->click(at, 3);
    std::optional<QPoint> corner;
    // The caller's test is asked only once a corner has been found.
    if (!WaitUntil(
            [&] { return (corner = NavigationWindowAt(display->grab())).has_value() && placed(*corner); },
            WaitSeconds)) {
        ADD_FAILURE() << "the navigation window is not where it belongs after a right click"
                      << Stacking(*display);
        return std::nullopt;
    }
    // Looked for again on a screen at rest: the pin is clicked by its distance from the corner, so
    // a corner read while the window was still moving would send the click astray.
    corner = NavigationWindowAt(stillScreen());
    if (!corner.has_value()) {
        ADD_FAILURE() << "the navigation window went away" << Stacking(*display);
        return std::nullopt;
    }
    input->click(*corner + NavigatorPin);
    // Lets the result of the click be painted before the caller grabs or clicks again; the picture
    // itself is not needed.
    stillScreen();
    return QRect(*corner, NavigatorSize);
}

} // namespace realinput
