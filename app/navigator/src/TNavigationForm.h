#pragma once
// The navigation window: a borderless tool window with the patient tree, the
// worklist page, the downloads page and (added at run time) one page per
// medium or scan folder, the side bar of tools and the patient-stepping
// buttons. The start-up sequence makes the one instance, hidden, and never
// frees it.
//
// Its study-tree handlers (row drawing, double click, mouse down, sorting,
// item deletion) serve every study tree of the program: the side panels', the
// media pages' and the send dialog's trees call them with their own tree as
// sender. Calls into subsystems that are built elsewhere go through member
// functions that tests replace.

#include "NavigationProgramCalls.h"
#include "TElTree.h"
#include "TForm.h"
#include "TQVString.h"
#include "TTimer.h"
#include "WinDrives.h"
#include "WinMessages.h"

#include <QImage>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KVSideBar;
class TElGraphicButton;
class TElPageControl;
class TElTabSheet;
class TElTree;
class TElTreeItem;
class TFORM_MAIN;
class TImage;
class TImageList;
class TNEWTOPFORM_R;
class TOpticalDriveData;
class TPanel;
class TPopupMenu;
class TTimer;
class TVistaOptik;
class TzComboBox;
class TzGauge;
struct QVIODServer;
struct TElRowCanvas;

// The fixed skin colour of the navigator's buttons, gauge, shown studies and
// drag pictures.
inline constexpr int SkinHighlightRed = 75;
inline constexpr int SkinHighlightGreen = 147;
inline constexpr int SkinHighlightBlue = 167;

class TNavigationForm : public TForm
{
public:
    explicit TNavigationForm(QWidget* owner);
    ~TNavigationForm() override;

    // ---- controls of the window ------------------------------------------------

    TImage* borderRight = nullptr;
    TImage* borderLeft = nullptr;
    TImage* borderBottom = nullptr;
    TPanel* LeftSideBack = nullptr;
    TPanel* LeftTop = nullptr;
    TzGauge* GAU_COMPL = nullptr;
    TElGraphicButton* btnShowList = nullptr;
    TElGraphicButton* btnFirstPatient = nullptr;
    TElGraphicButton* btnPreviousPatient = nullptr;
    TElGraphicButton* btnNextPatient = nullptr;
    TElGraphicButton* btnLastPatient = nullptr;
    // Hidden glyph carriers of the row drawing, the worklist and the icon loader.
    TElGraphicButton* okImage = nullptr;
    TElGraphicButton* btnNoThumb = nullptr;
    TElGraphicButton* btnReport = nullptr;
    TElGraphicButton* btnNoThumbCD = nullptr;
    TElGraphicButton* btnEye = nullptr;
    TElGraphicButton* btnEye2 = nullptr;
    TElGraphicButton* btnHangOK = nullptr;
    TElGraphicButton* btnHangNOK = nullptr;
    TElGraphicButton* btnHangEmpty = nullptr;
    TElGraphicButton* btnFailed = nullptr;
    TElGraphicButton* btnSR = nullptr;
    TElGraphicButton* btnPDF = nullptr;
    TElGraphicButton* btnPR = nullptr;
    // Hidden glyphs of the page tabs.
    TElGraphicButton* tabBMPPat = nullptr;
    TElGraphicButton* tabBMPCD = nullptr;
    TElGraphicButton* tabBMPList = nullptr;
    TElGraphicButton* tabBMPDir = nullptr;
    TElGraphicButton* tabBMPUSB = nullptr;
    TElGraphicButton* tabBMPDown = nullptr;
    TElPageControl* ElPageControl1 = nullptr;
    TElTabSheet* _Page1 = nullptr;
    TPanel* panBack = nullptr;
    TElTree* ElTree1 = nullptr;
    TElTabSheet* _Page2 = nullptr;
    TPanel* LeftClient = nullptr;
    TzComboBox* zcWPList = nullptr;
    TElTree* ElTree2 = nullptr;
    TElTabSheet* _Page3 = nullptr;
    TPanel* LeftClient2 = nullptr;
    TPanel* Panel1 = nullptr;
    TElTree* ElTree3 = nullptr;
    TElTree* ElTree4 = nullptr;
    // Hidden; nothing uses it.
    TPanel* ElSideBar1 = nullptr;
    std::unique_ptr<TImageList> SideBarIconList;
    std::unique_ptr<TImageList> TabsIconList;
    std::unique_ptr<TPopupMenu> PopupMenu1;
    std::unique_ptr<TPopupMenu> PopupMenu2;

    // ---- own members -------------------------------------------------------------

    // The skin of the window; none until the skin engine exists.
    TVistaOptik* Skin = nullptr;
    // The worklist entry patient stepping starts from; null after construction.
    TElTreeItem* CurrentListItem = nullptr;
    // The side bar; none until it exists.
    KVSideBar* SideBar = nullptr;
    HWND Handle() const { return m_handle; }

    // ---- window -------------------------------------------------------------------

    // Tool-window messages have been to the keep-on-top hook already;
    // WM_ERASEBKGND is answered with 1 (the window paints opaquely).
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    void FormActivate(QObject* sender);
    void FormShow(QObject* sender);
    void ElSideBar1ItemChange(QObject* sender);
    // Fits the gauge and the downloads list's columns to the window and
    // stores the window's size.
    void FormResize(QObject* sender);
    // Writes the window's width and height to zuvor.ini.
    void StoreFormSize();
    // Widens the window, within its screen, by what the shown study tree
    // lacks for its longest caption: our font is wider than the one the
    // sizes were made for, and a name cut off is a name misread. Never
    // narrows it.
    void FitWidthToCaptions();
    // The same once the events waiting now have run (the layout among
    // them); one call however often asked meanwhile.
    void FitWidthToCaptionsSoon();
    // Without effect: the gauge's click runs the controller form's empty
    // test, the hidden side bar's mouse handlers are empty, and a downloads
    // entry opens nothing.
    void GAU_COMPLClick(QObject* sender);
    void ElSideBar1MouseDown(QObject* sender);
    void ElSideBar1MouseMove(QObject* sender);
    void ElSideBar1MouseUp(QObject* sender);

    // ---- worklist page and patient stepping ---------------------------------------

    // Draws a worklist entry: the current one filled and outlined, the done
    // mark, the patient and the study texts, the focused one outlined white.
    void ElTree2ItemPostDraw(QObject* sender, TElRowCanvas& canvas, bool focused, const QRect& rect,
                             TElTreeItem* item);
    // Opens the selected entry as the "Default" server's user.
    void ElTree2DblClick(QObject* sender);
    // Switches the band between study tree and list.
    void btnShowListClick(QObject* sender);
    // Opens a worklist entry (nothing while ItemOpening is set or without an
    // entry), marks it done and shows the progress in the gauge.
    void OpenListEntry(TElTreeItem* entry);
    void btnFirstPatientClick(QObject* sender);
    void btnPreviousPatientClick(QObject* sender);
    void btnNextPatientClick(QObject* sender);
    void btnLastPatientClick(QObject* sender);

    // Width and height in pixels of a one-line text in the font.
    int32_t GetTextWidth(const TQVString& text, const QFont& font);
    int32_t GetTextHeight(const TQVString& text, const QFont& font);

    // ---- study trees ----------------------------------------------------------------

    void ElTree1CompareItems(TElTree* sender, TElTreeItem* item1, TElTreeItem* item2, int32_t& result);
    // Opens the selected item of the tree (nothing while ItemOpening is set).
    void ElTree1DblClick(QObject* sender);
    // A right press toggles the focused item's expansion (the item alone).
    void ElTree1MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                          int32_t y);
    // A drag out of a study tree: carries the selected patient, study,
    // series or report as a picture window that follows the mouse until the
    // button is released; the viewers take the drop.
    void ElTree1OleDragStart_(QObject* sender);
    void ElTree1SortBegin(QObject* sender);
    void ElTree1SortEnd(QObject* sender);
    // Frees the item's record (with its row dataset) and its cell picture,
    // and cancels its thumbnail retry.
    void ElTree1ItemDeletion(QObject* sender, TElTreeItem* item);
    void ElTree2ItemDeletion(QObject* sender, TElTreeItem* item);

    // Row drawing of study and series rows; the published handler forwards.
    void ElTree1ItemPostDraw(QObject* sender, TElRowCanvas& canvas, bool focusRect, const QRect& rect,
                             TElTreeItem* item);
    void ElTree1ItemPostDraw_(QObject* sender, TElRowCanvas& canvas, bool focusRect, const QRect& rect,
                              TElTreeItem* item);
    // The tick of a thumbnail retry.
    void RetryThumbnail(TTimer* sender);
    // The pending retry timer of the item, null when none.
    TTimer* ThumbnailRetryOf(TElTreeItem* item) const;
    // Forgets the item's retry (its timer never fires).
    void CancelThumbnailRetry(TElTreeItem* item);

    // Glyph of a hidden button as its picture.
    static QImage GlyphOf(const TElGraphicButton* button);

    // ---- media and folder pages ---------------------------------------------------

    // A page for the drive (its kernel name, "sr0"): none for a drive the
    // provider finds no device for.
    void AddDriveTab(const TQVString& drive);
    // A page for a scan folder; an empty caption is the path. It looks up no
    // existing page of the path.
    void AddDirectoryTab(const TQVString& folder, const TQVString& caption);
    // The first page whose record has the name, null when none.
    TElTabSheet* FindDriveTab(const TQVString& name) const;
    // Reads the volume of the drive's page again (label, file system, caption).
    void RefreshDriveTab(const TQVString& drive);
    // Removes a drive or folder page with its tree, its items and its record.
    // A page whose read is running is not removed at once (false): its stop
    // request is set, and the page goes when the read has ended.
    bool RemoveMediaPage(TElTabSheet* page);
    // Menu handlers: the sender is a menu entry carrying the page's record in
    // its Tag; any other sender does nothing.
    void ToggleUseDicomDir(QObject* sender);
    void ToggleUseCatalogue(QObject* sender);
    void ToggleUseContentInv(QObject* sender);
    void ToggleMediaTabVisible(QObject* sender);
    void HideMediaTabClick(QObject* sender);

    // ---- the page menu, the optional pages and the downloads page -----------------

    // A right click in the tab row opens the page menu for the tab under the
    // mouse (none outside every tab); above the tab row nothing opens.
    // Always handled, so no default menu appears.
    void ElPageControl1ContextPopup(QWidget* sender, QPoint mousePos, bool& handled);
    // Builds the page menu anew for its popup component: the patient,
    // worklist or downloads page, a drive or folder page, or no tab (the
    // optional pages and every media page to show or hide).
    void PopupMenu2Popup(TPopupMenu* sender);
    // Show or hide the worklist or downloads page and store the switch.
    void ToggleListTab(QObject* sender);
    void ToggleDownloadsTab(QObject* sender);
    // Flips AddToTreeMode (not stored).
    void ToggleAddToTree(QObject* sender);
    // Skins the controls of the page that became active.
    void ElPageControl1Change(QObject* sender);
    void MediaPageResize(QObject* sender);
    void ElTree1Resize(QObject* sender);
    void LeftClientResize(QObject* sender);
    // Downloads page commands: the sender is a menu entry carrying the
    // page's record; the record's page is made active first.
    void ReloadFromMenuSource(QObject* sender);
    void DeleteAllDownloadsClick(QObject* sender);
    void DeleteOldestDownloadClick(QObject* sender);
    // The downloads list: a double click makes "Default" the data server.
    void ElTree3DblClick(QObject* sender);
    // Keeps the list's panel as high as its rows and skins it again.
    void ElTree3ItemChange(QObject* sender, TElTreeItem* item);
    // What a double click on a downloads list entry opens: nothing.
    void OpenDownloadEntry(TElTreeItem* entry);
    // The start screen's reload of the download folders; empty:
    // TStartScreen::ReloadDownloadFolders when the start screen exists.
    std::function<void()> ReloadDownloadFoldersCall;
    // Repaints the active page's study tree: ElTree1 on the patient page, the
    // record's tree on the downloads, drive and folder pages; nothing on the
    // worklist page or without an active page.
    void RepaintActivePage();
    // A drive was reported: at start-up (false, false) it gets its page; an
    // arrival shows the page, and in the front instance activates it and,
    // with AutoScanDiscs, reads it; a removal stops a read or clears the
    // tree, and hides the tab when asked to.
    void foundDrive(const TQVString& drive, bool arrived, bool hideWhenGone);
    // Reads the medium of the entry's page into its tree.
    void ScanMediaTab(QObject* sender);
    void CancelScanClick(QObject* sender);
    // Tray commands of an optical drive's page; other kinds do nothing.
    void EjectMediaClick(QObject* sender);
    void LoadMediaClick(QObject* sender);
    // Opens the page's folder in the file manager: the download folder for
    // the downloads page, a drive's mount point, a folder page's path.
    void OpenInExplorerClick(QObject* sender);
    // The folder a page reads: a drive's mount point (empty when nothing is
    // mounted), a folder page's path.
    TQVString MediaRoot(const TOpticalDriveData* record) const;
    // The record of a page, null for a page without one.
    static TOpticalDriveData* PageRecord(const TElTabSheet* page);

    // The scan form's part in reading a page; each skips its call while
    // there is no scan form. Tests replace them.
    using MediaScanCalls = ::MediaScanCalls;
    MediaScanCalls ScanCalls = DefaultScanCalls();
    static MediaScanCalls DefaultScanCalls();
    // Lets pending messages run during a read.
    std::function<void()> ProcessMessagesCall;
    // The drive questions (type, volume, mount point); tests replace it.
    TDriveProvider Drives = TDriveProvider::System();

    // ---- tools, the tool catalogue and the favourites ----------------------------

    // Runs a tool id: a built-in id calls its handler on the first monitor's
    // menu band (that band as sender), re-selecting the active viewport
    // after the ids that change it; an id above 8000 starts user button
    // id - 8000. Other ids do nothing.
    void ExecuteTool(int32_t tool);
    // Starts the program of user button tool - 8000 of RAZUzoruv.ini
    // [Buttons] (Exec<n> with the expanded Param<n>), detached.
    void RunExternalTool(int32_t tool);
    // Makes the active viewport active again.
    void RefocusViewport();
    // Fills trees 1 to 7 of the side bar (null: this window's) once per
    // process; clear empties them first and fills them again. The
    // favourites tree stays.
    void FillToolTrees(QWidget* sideBar, bool clear);
    // Appends a catalogue entry (caption, Tag the tool id, its icon).
    TElTreeItem* AddToolItem(TElTree* tree, int32_t tool, const TQVString& caption);
    // The icon of a tool id added to SideBarIconList; its index, -1 for none.
    int32_t AddToolIcon(int32_t tool);
    // Refreshes the menu bands' favourites and stores the favourites tree
    // (vwFavoriten.ini, or the server's ViewerTools table in database mode).
    void SaveFavourites();
    // The favourites menu PopupMenu1: built for its popup component (a side
    // bar tree or a menu band) when it opens; its two entries.
    void PopupMenu1Popup(TPopupMenu* sender);
    void Zudenfavoritenhinzufgen1Click(QObject* sender);
    void AusdenFavoritenlschen1Click(QObject* sender);
    // The side bar's favourites tree, null without a side bar.
    TElTree* FavouritesTree() const;
    // A side panel's study tree behaves like our own, so its events (deletion, which frees the
    // records, sorting, row drawing, double click, mouse down, drag start) are wired to the
    // ElTree1* handlers of this window. A panel without a tree only logs an ERROR line.
    void AttachSidePanelTree(TElTree* tree);

    // ---- calls into other subsystems (tests replace them) -----------------------

    // Opens the study of a worklist entry (TNEWDATAFORM::loadfromWPList).
    std::function<void(TElTreeItem* entry)> LoadFromWorklistCall;
    // The name of the current user, shown in the caption after a double
    // click on the worklist; empty until users are known.
    std::function<TQVString()> CurrentUserCall;
    // Whether the left mouse button is down now.
    std::function<bool()> LeftButtonDownCall;
    // The modal move loop of a window (the window follows the pointer until
    // the button is released), from the pointer's global position.
    std::function<void(QWidget* window, QPoint start)> MoveLoopCall;
    // Opens a tree item (TNEWDATAFORM::ImageLoadHandler).
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> ImageLoadCall;
    // The worklist choice (TNEWDATAFORM::zcWPListChange).
    std::function<void()> WorklistChangeCall;
    // The server table's lookup.
    std::function<QVIODServer*(const TQVString& kind, const TQVString& name)> GetIODServerCall;
    // The monitor-layout picture of the item (TNEWDATAFORM::MonitorLayoutBitmap).
    std::function<std::unique_ptr<QImage>(TElTreeItem* item)> MonitorLayoutBitmapCall;
    // Runs one command handler of a menu band with the band as sender.
    std::function<void(TNEWTOPFORM_R* band, MenuBandHandler handler)> RunBandHandlerCall;
    // TNEWDATAFORM::SelectViewport of the active viewport (no tile, both flags).
    std::function<void()> SelectActiveViewportCall;
    // The arguments of an external program, split from its parameter text,
    // with their placeholders replaced by the values of the study on screen;
    // called once per run. Empty: the arguments as they are. Default:
    // TNEWDATAFORM::ExpandExternalCallParams.
    std::function<std::vector<std::string>(const std::vector<std::string>& arguments)> ExpandExternalCallParams;
    // Starts a program detached: argv[0] is the file; the process id, -1
    // when it did not start. Reaped when it ends.
    std::function<int64_t(const std::vector<std::string>& argv)> StartDetachedCall;
    // The interval of retries armed while nothing can be asked doubles up to this.
    static constexpr uint32_t RetryStartInterval = 10;
    static constexpr uint32_t RetryMaxInterval = 1000;

private:
    void buildControls();
    void setupStudyTree(TElTree* tree);
    void loadGlyphs();
    void buildTabImages(int32_t size);
    void makeDownloadsRecord();
    // The downloads panel as high as the list's rows plus 14, the page laid
    // out at once and its panel and trees skinned at their new sizes.
    void fitDownloadsPanel();
    void placeControls();
    bool isServerTree(QObject* sender) const;
    void armThumbnailRetry(TElTree* tree, TElTreeItem* item);
    // Whether a picture file of a media tree may be read: it must lie inside
    // the folder that holds its pictures' folder (a Thumb folder that is a
    // link elsewhere shows pictures that are not the medium's). Each folder
    // left out is logged once.
    bool readablePicture(const std::string& path);
    // The tree, status panel and scan list of a drive or folder page.
    void buildMediaPage(TElTabSheet* page, TOpticalDriveData* record);
    // A drive page's tree sends its resize events to MediaPageResize.
    void attachMediaPageResize(TOpticalDriveData* record);
    // Flips one index switch of the entry's record and stores it.
    void toggleIndexFlag(QObject* sender, uint8_t TOpticalDriveData::*flag, const char* keyPrefix);

    // A pending thumbnail retry of one item.
    struct Retry
    {
        QPointer<TTimer> timer;
        QPointer<TElTree> tree;
        uint32_t interval = RetryStartInterval;
    };
    std::map<TElTreeItem*, std::unique_ptr<Retry>> m_retries;
    // The pictures' folders already logged as leading out of their medium.
    std::set<std::string> m_picturesLeftOut;
    // The worklist entry being opened; null once it was deleted during the
    // load (the load lets messages run, a new list choice replaces entries).
    TElTreeItem* m_openingEntry = nullptr;
    // Records of pages whose removal waits for the end of their read.
    std::vector<TOpticalDriveData*> m_removeAfterRead;
    HWND m_handle = nullptr;
    bool m_fitWidthPending = false;
    // Set while the destructor deletes the trees: their deletion handlers
    // free items, nothing is laid out or skinned any more.
    bool m_tearingDown = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The instance; null until the start-up sequence makes it.
extern TNavigationForm* NavigationForm;

// The width of the load-position picture drawn last (0 before any); the icons
// left of it are placed by it.
extern int32_t LoadPositionWidth;
