// The favourites: the context menu shared by the side bar's trees and the
// menu bands' buttons, adding and removing, and storing them in
// vwFavoriten.ini or, in database mode, in the server's ViewerTools table.

#include "TNavigationForm.h"

#include "KVSideBar.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SqlText.h"
#include "TElTree.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TPopupMenu.h"

#include <QFile>

#include <set>

namespace {

// The target of the favourites menu: caption and tool id.
struct FavouriteTarget
{
    // FindTarget sets either the tree, with its selected item, or the band; the other stays null,
    // and the callers tell the two cases apart by that.
    TElTree* tree = nullptr;
    TElTreeItem* item = nullptr;
    TNEWTOPFORM_R* band = nullptr;
    TQVString caption;
    intptr_t tool = 0;
};

// Fills in the target from the component the menu was opened on. It fails when the tree has no
// selected item, the band has no clicked button or the component is neither, and then caption and
// tool are not set.
bool FindTarget(QObject* component, FavouriteTarget& target)
{
    if (auto* tree = dynamic_cast<TElTree*>(component)) {
        target.tree = tree;
        target.item = tree->Selected();
        if (target.item == nullptr)
            return false;
        target.caption = target.item->Text();
        target.tool = target.item->Tag;
        return true;
    }
    const NavigatorMenuBandCalls& bands = NavigationCalls.Bands;
    if (TNEWTOPFORM_R* band = bands.BandOf ? bands.BandOf(component) : nullptr) {
        target.band = band;
        TImage* button = bands.LastClickedButton ? bands.LastClickedButton(band) : nullptr;
        if (button == nullptr)
            return false;
        // A band's button shows a picture only, so its tool tip serves as the caption.
        target.caption = button->toolTip().toStdString();
        target.tool = button->Tag;
        return true;
    }
    return false;
}

} // namespace

void TNavigationForm::PopupMenu1Popup(TPopupMenu* sender)
{
    TPopupMenu* menu = sender != nullptr ? sender : PopupMenu1.get();
    FavouriteTarget target;
    if (menu == nullptr || !FindTarget(menu->PopupComponent, target))
        return;
    // Both entries are made anew at each popup, since which of them applies depends on where the
    // menu opens.
    menu->Items().Clear();
    // A target counts as a favourite by its place, not by its tool: it lies in the favourites tree
    // or on a band that shows the favourites section. A tool that is a favourite already can still
    // be offered for adding from another tree.
    const bool favourite = (target.tree != nullptr && target.tree == FavouritesTree()) ||
                           (target.band != nullptr && NavigationCalls.Bands.CurrentSection &&
                            NavigationCalls.Bands.CurrentSection(target.band) == MenuBandFavouritesSection);
    TMenuItem* add = menu->Items().Add(GetUiText(513));
    TMenuItem* remove = menu->Items().Add(GetUiText(514));
    add->Enabled = !favourite;
    remove->Enabled = favourite;
    // Only the enabled entry gets a handler.
    if (favourite)
        remove->OnClick = [this](TMenuItem* item) { AusdenFavoritenlschen1Click(item); };
    else
        add->OnClick = [this](TMenuItem* item) { Zudenfavoritenhinzufgen1Click(item); };
}

void TNavigationForm::Zudenfavoritenhinzufgen1Click(QObject*)
{
    FavouriteTarget target;
    TElTree* favourites = FavouritesTree();
    // The target is looked up again at the click, from the component the popup left in the menu;
    // nothing is carried over from PopupMenu1Popup.
    if (favourites == nullptr || !PopupMenu1 || !FindTarget(PopupMenu1->PopupComponent, target))
        return;
    AddToolItem(favourites, static_cast<int32_t>(target.tool), target.caption);
    SaveFavourites();
}

void TNavigationForm::AusdenFavoritenlschen1Click(QObject*)
{
    FavouriteTarget target;
    TElTree* favourites = FavouritesTree();
    if (favourites == nullptr || !PopupMenu1 || !FindTarget(PopupMenu1->PopupComponent, target))
        return;
    TElTreeItem* doomed = nullptr;
    if (target.tree != nullptr) {
        // Offered only on the favourites tree.
        if (target.tree == favourites)
            doomed = target.item;
    } else {
        // A band's button has no tree item of its own, so the first favourite with its tool id is
        // taken. The loop ends as soon as one is found.
        for (int32_t i = 0; doomed == nullptr && i < favourites->Items().RootCount(); ++i) {
            if (favourites->Items().RootItem(i)->Tag == target.tool)
                doomed = favourites->Items().RootItem(i);
        }
    }
    if (doomed == nullptr)
        return;
    // The item goes before the saving, which writes out whatever the tree then holds.
    favourites->Items().DeleteItem(doomed);
    SaveFavourites();
}

void TNavigationForm::SaveFavourites()
{
    // The bands are filled again before anything is stored, so they show the change even when the
    // storing below fails or finds no server.
    if (SideBar != nullptr)
        SideBar->RefreshMenuBandFavourites();
    TElTree* favourites = FavouritesTree();
    if (favourites == nullptr)
        return;
    const int32_t count = favourites->Items().RootCount();

    if (!UseDatabase) {
        const TQVString name = GetConfigDir() + "vwFavoriten.ini";
        // The old file goes first; otherwise the sections of removed favourites would stay in it.
        QFile::remove(QString::fromStdString(name));
        TIniFile ini(name);
        std::set<QString> captions;
        try {
            for (int32_t i = 0; i < count; ++i) {
                TElTreeItem* item = favourites->Items().RootItem(i);
                // Sections are named by caption (without regard to case): two
                // favourites of one caption share a section and the later
                // one's values stay.
                if (!captions.insert(QString::fromStdString(item->Text()).toLower()).second)
                    QV_LOG(QV_LOG_WARN, "Favourite \"" << item->Text() << "\" stored once: its caption is taken");
                ini.WriteInteger(item->Text(), "ToolID", static_cast<int32_t>(item->Tag));
                // The index among the root items is stored, so the file keeps the order the user
                // sees.
                ini.WriteInteger(item->Text(), "ToolIndex", i);
            }
        } catch (const std::exception& e) {
            // A failed write is only logged: the favourites in the tree stay as they are for this
            // session.
            QV_LOG(QV_LOG_ERROR, "Favourites not stored in " << name << ": " << e.what());
        }
        return;
    }

    QVIODServer* server = GetIODServerCall ? GetIODServerCall("DEFAULT", "") : nullptr;
    // Both connections are required although only the control connection is used here; without
    // them the change lives in the tree alone.
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr)
        return;
    // The rows belong to one user; without a call that names the current one they go under -1.
    const std::string user =
        std::to_string(NavigationCalls.CurrentRisUserId ? NavigationCalls.CurrentRisUserId() : -1);
    // The user's whole list is replaced, so the delete has to come before the inserts or it would
    // take the new rows along.
    server->controlConnection->addSQLStatement("delete from ViewerTools where RisUserID = " + user);
    // The tree's order becomes SortPosition, counted from 0: the second favourite, with tool 12
    // for user 5, is stored with the values 5, 12, 1, section 0 and its caption.
    for (int32_t i = 0; i < count; ++i) {
        TElTreeItem* item = favourites->Items().RootItem(i);
        server->controlConnection->addSQLStatement(
            "insert into ViewerTools (RisUserID, ToolID, SortPosition, SectionID, ToolDescription) values (" + user
            + ", " + std::to_string(item->Tag) + "," + std::to_string(i) + ", 0, " + QuoteSqlText(item->Text()) + ")");
    }
}
