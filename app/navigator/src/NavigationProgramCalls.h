#pragma once
// What the navigation window asks of the parts of the program built above it:
// the controller form, the menu bands, the scan form, the series send dialog,
// the start screen and the settings dialog. The program's shell sets these
// when it makes its controller form; the window's own calls (and its default
// scan calls) reach the one of the same name as it stands when called. One
// not set does nothing and answers false, null, -1 or an empty text, as the
// window did while the part it stands for did not exist.

#include "TQVString.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IQVDataset;
class QObject;
class TElTree;
class TElTreeItem;
class TFORM_MAIN;
class TImage;
class TNEWTOPFORM_R;
class TOpticalDriveData;

// The scan form's part in reading a media or folder page.
struct MediaScanCalls
{
    std::function<void(TOpticalDriveData*, const TQVString& label, const TQVString& text)> SetStatusText;
    std::function<void(TOpticalDriveData*, const TQVString& folder)> ReadContentInv;
    std::function<void(TOpticalDriveData*, const TQVString& folder)> ReadDicomDir;
    std::function<void(TOpticalDriveData*, const TQVString& folder)> ReadCatalogueXml;
    // Scans the folder itself, depth 0.
    std::function<void(TOpticalDriveData*, const TQVString& folder)> ScanFolder;
    std::function<void(TOpticalDriveData*)> InsertScanResults;
    std::function<void(TOpticalDriveData*)> LoadMedia;
    std::function<void(TOpticalDriveData*)> EjectMedia;
    // The series send dialog copies its source tree again.
    std::function<void()> RefreshSendDialog;
};

// A menu band command handler, run with the band as sender.
using MenuBandHandler = void (TNEWTOPFORM_R::*)(QObject* sender);

// The menu band command behind a built-in tool id.
struct BandToolCommand
{
    MenuBandHandler handler = nullptr;
    // The active viewport is selected again afterwards.
    bool reselect = false;
};

// The menu band section of the user's favourite tools.
inline constexpr int32_t MenuBandFavouritesSection = 2;

// The menu bands: the favourites menu, the tool catalogue and the tool ids
// run them. Each takes the band it asks about (never null).
struct NavigatorMenuBandCalls
{
    // The band the component is, null for any other component.
    std::function<TNEWTOPFORM_R*(QObject* component)> BandOf;
    // The section the band shows (2: the favourites) and its button last
    // clicked (null when none).
    std::function<int32_t(TNEWTOPFORM_R* band)> CurrentSection;
    std::function<TImage*(TNEWTOPFORM_R* band)> LastClickedButton;
    // Builds a section's buttons again.
    std::function<void(TNEWTOPFORM_R* band, int32_t section)> FillSection;
    // The user buttons of a section: their number, and button i (from 1).
    std::function<int32_t(TNEWTOPFORM_R* band, int32_t section)> CountUserButtons;
    std::function<bool(TNEWTOPFORM_R* band, int32_t section, int32_t i, int32_t& internal, TQVString& name,
                       int32_t& n)>
        GetUserButton;
    // The icon of a user button's tool id at the size; null when none.
    std::function<std::unique_ptr<QImage>(TNEWTOPFORM_R* band, int32_t tool, int32_t size)> LoadButtonIcon;
    // Switches the band between study tree and list.
    std::function<void(TNEWTOPFORM_R* band)> ShowListClick;
    // The command of a built-in tool id; none for any other id.
    std::function<std::optional<BandToolCommand>(int32_t tool)> FindCommand;
    std::function<void(TNEWTOPFORM_R* band, MenuBandHandler handler)> RunHandler;
};

struct NavigationProgramCalls
{
    // ---- the controller form ------------------------------------------------
    // The worklist choice changed.
    std::function<void()> WorklistChange;
    // Opens the study of a worklist entry.
    std::function<void(TElTreeItem* entry)> LoadFromWorklist;
    // Opens a tree item.
    std::function<void(TElTreeItem* item, TFORM_MAIN* viewer, bool flag)> ImageLoad;
    // The monitor-layout picture of the item.
    std::function<std::unique_ptr<QImage>(TElTreeItem* item)> MonitorLayoutBitmap;
    // The arguments of an external program with the study's values put in.
    std::function<std::vector<std::string>(const std::vector<std::string>& arguments)> ExpandExternalCallParams;
    // The controller form's deletion of an item's record (it also forgets
    // the item); false when there is none to do it.
    std::function<bool(TElTreeItem* item)> FreeItemData;
    // "(s/t)" of a study item; `shown` (when not null) receives s.
    std::function<TQVString(TElTreeItem* studyItem, int32_t* shown)> ShownSeriesText;
    // The item being dragged out of a study tree.
    std::function<void(TElTreeItem* item)> SetDraggedTreeItem;
    // The gauge's click: the controller form's empty test.
    std::function<void()> RunEncryptTest;
    // Opens the first study of the patient tree.
    std::function<void()> OpenFirstTreeItem;
    // Every viewport emptied and set to one tile.
    std::function<void()> EmptyEveryViewport;
    // The download folders the downloads page lists (null without a
    // controller form), and the removal of one.
    std::function<std::vector<TQVString>*()> DownloadFolderList;
    std::function<void(const TQVString& folder, bool dropEntries)> DeleteDownloadFolder;
    // A DICOM printer read from the local printer file.
    std::function<void(std::unique_ptr<IQVDataset> printer)> AddDicomPrinterRow;

    // ---- the user -------------------------------------------------------------
    std::function<TQVString()> CurrentUserName;
    std::function<int32_t()> CurrentRisUserId;

    // ---- other windows and parts ----------------------------------------------
    // The start screen reads the download folders again.
    std::function<void()> ReloadDownloadFolders;
    // Whether this program instance stands in front of the others.
    std::function<bool()> IsFrontInstance;
    // Selects the study-not-found choice in the settings dialog.
    std::function<void(int32_t entry)> SelectStudyNotFoundEntry;
    // The series send dialog: whether the sender is its tree while it shows
    // the patient tree; whether it is shown with a copy of the tree; its copy
    // emptied.
    std::function<bool(const QObject* sender)> SendDialogShowsPatientTree;
    std::function<bool(const TElTree* source)> SendDialogCopies;
    std::function<void()> ClearSendDialogTree;

    NavigatorMenuBandCalls Bands;
    MediaScanCalls Scan;
};
extern NavigationProgramCalls NavigationCalls;
