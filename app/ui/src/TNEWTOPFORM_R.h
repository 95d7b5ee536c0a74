#pragma once
// The menu band of one viewer monitor: a borderless form across the top of
// the monitor's frame window with the section tabs and the command buttons of
// the selected section. The start-up gives it its parent, place, size and
// monitor; its sections, buttons and skin are built with the viewer shell.

#include "MenuBandCommandCalls.h"
#include "TForm.h"
#include "TQVString.h"

#include <QImage>
#include <QPoint>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QFont;
class QMouseEvent;
class TFORM_MAIN;
class TImage;
class TTimer;
struct QVIODServer;

// Whether the bands show the favourites section (RAZUzoruv.ini [Buttons]
// SectionFavoritesEnabled), set when a band is built. The reconstruction
// section's flag, SectionReconstractionEnabled, lies with the skin.
extern bool SectionFavoritesEnabled;

// The two process-wide 1 ms timers of the reconstruction updates; each band's
// construction replaces those of the band built before (they die with it).
extern QPointer<TTimer> ObliqueUpdateTimerInstance;
extern QPointer<TTimer> MprUpdateTimerInstance;

// The measures of the band's command buttons, from the button row height.
struct MenuButtonMeasures
{
    int32_t Glyph = 0;     // (10 x height - 1) / 13
    int32_t Gap = 0;       // 5 x glyph / 17
    int32_t Control = 0;   // glyph + 4

    static MenuButtonMeasures For(int32_t buttonRowHeight);
};

// The section table: tab code, caption text number and built-in buttons
// (command, hint text number) of the sections 1 to 8.
struct MenuBandCommand
{
    int32_t Command;
    int32_t Hint;
};
struct MenuBandSection
{
    int32_t Section;
    int32_t TabCode;
    int32_t CaptionText;
    std::vector<MenuBandCommand> Buttons;
};
// In the order of the tab row; section 2's buttons are the favourites.
const std::array<MenuBandSection, 8>& MenuBandSections();

// A plain file name: no folder part, not "." or "..", nothing absolute.
bool IsPlainFileName(const TQVString& name);

class TNEWTOPFORM_R : public TForm
{
public:
    // owner: the monitor's frame window; commands: the calls of its
    // commands, over the viewer table and image store they are to read.
    TNEWTOPFORM_R(QWidget* owner, MenuBandCommandCalls commands);
    ~TNEWTOPFORM_R() override;

    TNEWTOPFORM_R(const TNEWTOPFORM_R&) = delete;
    TNEWTOPFORM_R& operator=(const TNEWTOPFORM_R&) = delete;

    // The MonitorID of the band's monitor record: its place in the monitor
    // table. Set by the start-up right after construction.
    int32_t MonitorIndex = 0;
    // The section shown, 1 to 8.
    int32_t CurrentSection = 1;
    // The section tab clicked last; none until the first click.
    QObject* LastClickedTab = nullptr;

    // Builds the section tabs and fills the current section.
    void BuildMenuBand();
    // Fills the band with the buttons of a section (1 at start).
    void FillMenuSection(int32_t section);
    // Selects the section of a tab and fills the band with its buttons.
    void MainMenuImageClick(QObject* sectionTab);

    // Runs when a mouse button goes down on the band: (button, position in
    // the band).
    std::function<void(Qt::MouseButton button, QPoint position)> OnMouseDown;

    // ---- reconstructed series ---------------------------------------------------

    // Gives the reconstructed series `dst` the window selection of its
    // source `src`: the place of image 1's current window entry and the
    // "Manuell" centre and width (on every image). The window entries are
    // made through `viewer` when it is a viewer window, else through the
    // first viewport of monitor 1.
    void CopyWindowSelection(int32_t src, int32_t dst, QObject* viewer);

    // ---- the MPR control and the views that follow it -----------------------------

    // After a control moved in `viewer` (a viewer window; anything else does
    // nothing): with `planes` and UserDefinedMPR the coronal and sagittal
    // views are computed again, with `oblique` the oblique views; then the
    // linked viewports scroll to the control's centre. A call reached from
    // inside that scroll (another series' control followed the point) runs
    // its updates but does not scroll again.
    void SyncToMprPoint(QObject* viewer, bool planes, bool oblique);
    // UpdateMprViews and UpdateObliqueView under MprUpdateBusy: a request
    // while an update runs is dropped; an exception out of the update goes
    // to the debugger output.
    void ScheduleMprUpdate(QObject* viewer);
    void ScheduleObliqueUpdate(QObject* viewer);
    // The coronal and sagittal views made from the viewer's series get new
    // series laid around the control centre, keeping their display state.
    void UpdateMprViews(QObject* viewer);
    // Every oblique view made from the viewer's series is built again along
    // the control's cut line.
    void UpdateObliqueView(QObject* viewer);
    // One view update at a time.
    bool MprUpdateBusy = false;
    // A reconstruction command runs (its loads process messages): another
    // one started meanwhile is refused.
    bool MprCommandBusy = false;

    // ---- user buttons of RAZUzoruv.ini [Buttons] ---------------------------------

    // The number of user buttons of a menu section.
    int32_t CountUserButtons(int32_t section);
    // The i-th user button (from 1) of a section: its built-in tool id
    // (`Internal<n>`, -1 for an external program), caption and key number n.
    // False, the outputs untouched, when the section has fewer buttons.
    bool GetUserButton(int32_t section, int32_t i, int32_t& internal, TQVString& name, int32_t& n);
    // The glyph of a user button's tool id fitted to size x size, or none.
    std::unique_ptr<QImage> LoadButtonIcon(int32_t tool, int32_t size);

    // The command button clicked or right-clicked last (its hint the
    // caption, its Tag the tool id); none until then.
    TImage* LastClickedButton = nullptr;

    // ---- the command handlers the tool ids run -------------------------------------

    void SpeedButton7Click(QObject* sender);
    void SpeedButton55Click(QObject* sender);
    void SpeedButton53Click(QObject* sender);
    void SpeedButton48Click(QObject* sender);
    void SpeedButton51Click(QObject* sender);
    void SpeedButton56Click(QObject* sender);
    void SpeedButton50Click(QObject* sender);
    void SpeedButton47Click(QObject* sender);
    void SpeedButton49Click(QObject* sender);
    void SpeedButton54Click(QObject* sender);
    void SpeedButton52Click(QObject* sender);
    void BlendClick(QObject* sender);
    void SpeedButton21Click(QObject* sender);
    void SpeedButton17Click(QObject* sender);
    void SpeedButton59Click(QObject* sender);
    void SpeedButton58Click(QObject* sender);
    void SpeedButton15Click(QObject* sender);
    void SpeedButton12Click(QObject* sender);
    void SpeedButton20Click(QObject* sender);
    void SpeedButton31Click(QObject* sender);
    void SpeedButton13Click(QObject* sender);
    void MainButLUT2Click(QObject* sender);
    void SpeedButton25Click(QObject* sender);
    void SpeedButton24Click(QObject* sender);
    void SpeedButton10Click(QObject* sender);
    void SpeedButton44Click(QObject* sender);
    void SpeedButton32Click(QObject* sender);
    void SpeedButton27Click(QObject* sender);
    void SpeedButton26Click(QObject* sender);
    void SpeedButton33Click(QObject* sender);
    void SpeedButton3Click(QObject* sender);
    void SpeedButton45Click(QObject* sender);
    void SpeedButton11Click(QObject* sender);
    void SpeedButton61Click(QObject* sender);
    void SpeedButton22Click(QObject* sender);
    void SpeedButton35Click(QObject* sender);
    void SpeedButton75Click(QObject* sender);
    void SpeedButton41Click(QObject* sender);
    void SpeedButton40Click(QObject* sender);
    void SpeedButton42Click(QObject* sender);
    void SpeedButton43Click(QObject* sender);
    void SpeedButton89Click(QObject* sender);
    void SpeedButton90Click(QObject* sender);
    void SpeedButton78Click(QObject* sender);
    void SpeedButton79Click(QObject* sender);
    void SpeedButton82Click(QObject* sender);
    void SpeedButton83Click(QObject* sender);
    void SpeedButton76Click(QObject* sender);
    void SpeedButton84Click(QObject* sender);
    void SpeedButton85Click(QObject* sender);
    void SpeedButton116Click(QObject* sender);
    void SpeedButton18Click(QObject* sender);
    void SpeedButton66Click(QObject* sender);
    void SpeedButton71Click(QObject* sender);
    void SpeedButton87Click(QObject* sender);
    // Switches between the study tree and the worklist.
    void SpeedButton86Click(QObject* sender);
    void SpeedButton92Click(QObject* sender);
    void SpeedButton93Click(QObject* sender);
    void SpeedButton91Click(QObject* sender);
    void SpeedButton94Click(QObject* sender);
    void SpeedButton95Click(QObject* sender);
    void SpeedButton96Click(QObject* sender);
    void SpeedButton97Click(QObject* sender);
    void Mammo4Click(QObject* sender);
    void MammoCCClick(QObject* sender);
    void MammoMLOClick(QObject* sender);
    void MammoNextClick(QObject* sender);
    void MammoCC100Click(QObject* sender);
    void MammoMLO100Click(QObject* sender);
    void Hangung_SaveClick(QObject* sender);
    void Hangung_ShowClick(QObject* sender);
    void Mammo_VAAV_CC_MLOClick(QObject* sender);
    void MammoPrevClick(QObject* sender);
    void SpeedButton113Click(QObject* sender);
    void SpeedButton112Click(QObject* sender);
    void SpeedButton98Click(QObject* sender);
    void SpeedButton99Click(QObject* sender);
    void SpeedButton101Click(QObject* sender);
    void SpeedButton100Click(QObject* sender);
    void SpeedButton110Click(QObject* sender);
    void SpeedButton115Click(QObject* sender);
    void SpeedButton117Click(QObject* sender);
    void SpeedButton118Click(QObject* sender);
    void SpeedButton119Click(QObject* sender);
    void SpeedButton120Click(QObject* sender);
    void SpeedButton121Click(QObject* sender);
    void SpeedButton122Click(QObject* sender);
    void SpeedButton123Click(QObject* sender);
    void Mammo_VA_CC_RClick(QObject* sender);
    void Mammo_VA_CC_LClick(QObject* sender);
    void Mammo_VA_MLO_RClick(QObject* sender);
    void Mammo_VA_MLO_LClick(QObject* sender);
    void SpeedButton124Click(QObject* sender);
    void SpeedButton125Click(QObject* sender);
    void SpeedButton126Click(QObject* sender);
    void SpeedButton127Click(QObject* sender);
    void SpeedButton128Click(QObject* sender);
    void SpeedButton129Click(QObject* sender);
    void SpeedButton130Click(QObject* sender);
    void SpeedButton131Click(QObject* sender);
    void SpeedButton133Click(QObject* sender);
    void SpeedButton132Click(QObject* sender);
    void SpeedButton134Click(QObject* sender);
    void SpeedButton135Click(QObject* sender);
    void MammoMLOCCRClick(QObject* sender);
    void MammoMLOCCLClick(QObject* sender);
    void SpeedButton138Click(QObject* sender);
    void SpeedButton139Click(QObject* sender);
    void SpeedButton140Click(QObject* sender);
    void SpeedButton141Click(QObject* sender);

    // ---- commands without a tool id, placement and the program commands ------------

    // The monitor index of the menu band a control belongs to: the sender
    // itself or the first band among its parents (at most 20 steps up); 0
    // when there is none.
    int32_t BandMonitorOfSender(QObject* sender) const;
    // "Befunde Anzeigen": the report form covers the first monitor, or goes
    // and the monitor's layout comes back.
    void SpeedButton28Click(QObject* sender);
    // A new, empty test form.
    void SpeedButton77Click(QObject* sender);
    // The print form where it stands.
    void SpeedButton80Click(QObject* sender);
    // The smoothing and magnifier settings below the band.
    void SpeedButton46Click(QObject* sender);
    void SpeedButton14Click(QObject* sender);
    // The offline-study request form on the selected viewport's monitor.
    void SpeedButton114Click(QObject* sender);
    // The start screen as information window on this band's monitor.
    void BitBtn7Click(QObject* sender);
    // The active viewport's monitor becomes the MPR layout `mode` (13 or 15):
    // the source in viewport 9, its coronal, sagittal and oblique
    // reconstructions in 10 to 12, 13 to 15 empty, a control on the source.
    // From inside that layout it is only laid out again.
    void CreateMprView(QObject* sender, int32_t mode);
    // [MonitorSettings] of zuvor.ini: MonitorCount and the nine keys of each
    // of the first `count` records; keys of monitors past the count stay.
    static void WriteMonitorSettings(const std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>& records,
                                     int32_t count);
    // Starts the program again with this process's first parameter and
    // closes this instance; when the start fails this instance stays, with a
    // message.
    void RestartProgram();
    // The calls of the commands into other subsystems.
    MenuBandCommandCalls Commands;

    // ---- building the band: tabs, command buttons, window-button strip --------------

    // Deletes the command buttons (images with a Tag of 0 or more not named
    // "Header"); the tabs and the strip stay.
    void ClearMenuSection();
    // One command button at a 1-based position of a row of `count`.
    void AddMenuButton(int32_t position, int32_t command, int32_t count, const TQVString& hint);
    // The OnClick of every command button.
    void MenuBandButtonClick(QObject* button);
    // The OnContextPopup of every command button (position in the button).
    void MenuBandButtonContextPopup(QObject* button, QPoint mousePos);
    // The skin draws every tab and the window-button strip.
    void FormShow();
    // Fills the current section again.
    void FormResize();
    // The reconstruction updates of the two process-wide timers.
    void ObliqueUpdateTimer();
    void MprUpdateTimer();

    // The eight section tabs in the order of the section table; made by the
    // first build and kept.
    std::array<TImage*, 8> SectionTabs{};
    // The corner image of the skin's window buttons.
    TImage* WindowButtonStrip = nullptr;
    // The Width of the band's monitor record; the band's width without one.
    int32_t MonitorWidth() const;

    // A favourite of the navigator's side bar: its tool id and text.
    struct Favourite
    {
        int32_t Tool = 0;
        TQVString Text;
    };
    // What the band asks of the navigation window and the servers (tests
    // replace them). The navigator's calls do nothing while it does not exist.
    struct BandCalls
    {
        std::function<bool()> NavigatorExists;
        std::function<void(int32_t tool)> ExecuteTool;
        // The favourites in list order.
        std::function<std::vector<Favourite>()> Favourites;
        // Opens the navigator's PopupMenu1 for the band at a screen point.
        std::function<void(TNEWTOPFORM_R* band, QPoint screen)> PopupFavouritesMenu;
        std::function<int32_t(const TQVString& text, const QFont& font)> TextWidth;
        // The "DEFAULT" server record, null when there is none.
        std::function<QVIODServer*()> DefaultServer;
        // A monotonic clock in milliseconds and one wait of up to 100 ms on
        // the result event with pending messages run.
        std::function<int64_t()> ClockMs;
        std::function<void()> WaitForResult;
    };
    BandCalls Calls = DefaultBandCalls();
    static BandCalls DefaultBandCalls();
    // The longest wait for a user glyph from the server.
    static constexpr int64_t GlyphFetchLimitMs = 5000;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The reconstruction commands' common checks and source preparation:
    // the source series, or -1 after a refusal (its message shown).
    int32_t prepareMprSource(TFORM_MAIN*& base, TFORM_MAIN*& target);
    // Kind 10 coronal, 11 sagittal, 12 oblique.
    void runReconstructionCommand(int32_t kind);
    // SyncToMprPoint is scrolling the linked viewports.
    bool m_mprScrolling = false;
    void placeTabs();
    void placeWindowButtonStrip();
    // A user glyph file fetched from the server into the configuration folder.
    bool fetchGlyphFile(const TQVString& name, const TQVString& path);
    // The button whose click runs now; a refill frees it only after its click.
    TImage* m_clickingButton = nullptr;
    // Counts the fills: a fill that finds another one ran meanwhile (during a
    // glyph fetch's wait) stops adding its buttons.
    uint32_t m_fillCount = 0;
    // The program's glyphs fitted for the buttons, by command and size: a
    // band is filled again on every resize and section change, and the
    // program's glyphs never change (user glyphs are read afresh).
    std::map<std::pair<int32_t, int32_t>, QImage> m_fittedGlyphs;
    const QImage& programGlyph(int32_t command, int32_t size);
};
