// The favourites: the shared context menu, adding and removing, storing in
// vwFavoriten.ini or on the server, and reading the local favourites and
// DICOM printer files.

#include "DevodirTestSupport.h"
#include "ToolWindowSupport.h"

#include "DicomPrinterLookup.h"
#include "NavigationPending.h"
#include "QVDataDictionary.h"
#include "QVLanguage.h"
#include "RisUser.h"
#include "TElTree.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TPopupMenu.h"

#include <QContextMenuEvent>

#include <algorithm>
#include <mutex>

using navtest::Keep;
using navtest::ToolWindowTest;

namespace {

// A server whose control connection keeps the statements queued on it.
struct SqlServer
{
    // Overrides the queueing call, so a test can read the exact statements in the order they were
    // sent.
    struct Control : QVControlConnection
    {
        void addSQLStatement(const TQVString& statement) override { statements.push_back(statement); }
        std::vector<std::string> statements;
    };
    // The server points to both connections without owning them. They are declared before it, so
    // they are destroyed after it.
    Control control;
    QVDataConnection data;
    QVIODServer server;
    SqlServer()
    {
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
    }
};

class Favourites : public ToolWindowTest
{
protected:
    // Fills the tool trees without a server. The favourites tree starts empty, so tests can
    // compare its whole content.
    Favourites() { window->FillToolTrees(nullptr, true); }

    TElTreeItem* Favourite(const TQVString& caption, int32_t tool)
    {
        return window->AddToolItem(Tree(0), tool, caption);
    }
    // Opens the menu for the component; its two entries.
    std::pair<TMenuItem*, TMenuItem*> MenuFor(QObject* component)
    {
        // The popup handler decides by PopupComponent which entry to enable, so the component has
        // to be set before the call.
        window->PopupMenu1->PopupComponent = component;
        window->PopupMenu1Popup(window->PopupMenu1.get());
        TMenuItem& items = window->PopupMenu1->Items();
        EXPECT_EQ(items.Count(), 2);
        return {items.Items(0), items.Items(1)};
    }
    // A menu band whose last clicked button has the caption and tool id.
    TNEWTOPFORM_R* BandWithButton(int32_t section, const QString& caption, int32_t tool)
    {
        TNEWTOPFORM_R* menuBand = MakeBand();
        // The band only gets a raw pointer to this button. The fixture owns it, and another call
        // replaces it, which invalidates the pointer from the call before.
        button = std::make_unique<TImage>();
        button->setToolTip(caption);
        button->Tag = tool;
        menuBand->LastClickedButton = button.get();
        menuBand->CurrentSection = section;
        return menuBand;
    }

    std::unique_ptr<TImage> button;
    // Starts each test outside database mode, where SaveFavourites writes vwFavoriten.ini.
    // Database tests put their own Keep on top.
    Keep<bool> keepDatabase{UseDatabase, false};
};

TEST_F(Favourites, TheMenuOffersRemovingForFavouritesAndAddingForTheRest)
{
    // Both trees get a selection, so the enabled entries differ by component and not because
    // nothing is selected.
    Tree(0)->SetSelected(Favourite("Zoom", 570));
    Tree(3)->SetSelected(Tree(3)->Items().RootItem(2));
    struct Case
    {
        const char* name;
        // A function, not a ready pointer: the two band cases share the fixture's button, so each
        // must be set up just before its menu opens.
        std::function<QObject*()> component;
        bool favourite;
    };
    // For a band the section decides: the same button is offered for adding in section 1 and for
    // removing in section 2.
    const Case cases[] = {
        {"favourites tree", [&] { return Tree(0); }, true},
        {"group tree", [&] { return Tree(3); }, false},
        {"band in section 1", [&] { return BandWithButton(1, "Lupe", 570); }, false},
        {"band in section 2", [&] { return BandWithButton(2, "Lupe", 570); }, true},
    };
    for (const Case& c : cases) {
        auto [add, remove] = MenuFor(c.component());
        EXPECT_EQ(add->Caption(), GetUiText(513)) << c.name;
        EXPECT_EQ(remove->Caption(), GetUiText(514)) << c.name;
        EXPECT_EQ(add->Enabled, !c.favourite) << c.name;
        EXPECT_EQ(remove->Enabled, c.favourite) << c.name;
    }
}

// The real band against this window: the favourites fill its section 2, and
// a right click on a band button opens the window's menu for the band.
TEST_F(Favourites, TheBandShowsTheFavouritesAndItsRightClickOpensTheirMenu)
{
    Favourite("Zoom", 570);
    Favourite("Linie", 170);
    TNEWTOPFORM_R* menuBand = MakeBand();
    // Collects the tool buttons anew, since a click on a tab changes them. Direct children with a
    // negative Tag are not counted as tools, and sorting by x gives the order seen on screen.
    const auto buttonsOf = [menuBand] {
        std::vector<TImage*> found;
        for (TImage* image : menuBand->findChildren<TImage*>(Qt::FindDirectChildrenOnly))
            if (image->Tag >= 0)
                found.push_back(image);
        std::sort(found.begin(), found.end(), [](TImage* a, TImage* b) { return a->x() < b->x(); });
        return found;
    };
    // Tab indexes count from 0, so tab 1 is section 2 with the favourites. Going back to tab 0
    // afterwards shows that the menu follows the change.
    const struct
    {
        size_t tab;
        bool favourite;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        menuBand->MainMenuImageClick(menuBand->SectionTabs[c.tab]);
        const std::vector<TImage*> row = buttonsOf();
        // row[0] is used below, so an empty row has to end the test here.
        ASSERT_FALSE(row.empty());
        if (c.favourite) {
            ASSERT_EQ(row.size(), 2u);
            EXPECT_EQ(row[0]->Tag, 570);
            EXPECT_EQ(row[1]->Tag, 170);
            EXPECT_EQ(row[1]->toolTip(), QStringLiteral("Linie"));
        }
        // sendEvent delivers the event before it returns, so the menu's state can be checked right
        // after it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint());
        QCoreApplication::sendEvent(row[0], &event);
        EXPECT_EQ(window->PopupMenu1->PopupComponent, menuBand);
        EXPECT_EQ(menuBand->LastClickedButton, row[0]);
        TMenuItem& items = window->PopupMenu1->Items();
        ASSERT_EQ(items.Count(), 2);
        EXPECT_EQ(items.Items(0)->Enabled, !c.favourite) << c.tab;
        EXPECT_EQ(items.Items(1)->Enabled, c.favourite) << c.tab;
        // Closes the menu this pass opened before the next tab is clicked.
        window->PopupMenu1->CloseMenu();
    }
}

TEST_F(Favourites, OneToolCanBeAddedTwiceAndEachAddIsStored)
{
    // This entry of tree 6 carries tool id 570, as the tags below confirm.
    TElTreeItem* tool = Tree(6)->Items().RootItem(4);
    Tree(6)->SetSelected(tool);
    // The first entry of the pair adds. The menu is prepared again for the second click, which
    // must add the tool once more instead of refusing a duplicate.
    MenuFor(Tree(6)).first->Click();
    MenuFor(Tree(6)).first->Click();
    EXPECT_EQ(Tags(Tree(0)), (std::vector<intptr_t>{570, 570}));
    EXPECT_EQ(Captions(Tree(0)), (std::vector<std::string>{tool->Text(), tool->Text()}));
    EXPECT_GE(Tree(0)->Items().RootItem(1)->ImageIndex, 0);
    // No explicit save is called, so finding the section shows that the click itself stored the
    // favourite. Both favourites have the same caption and therefore share this one section.
    EXPECT_EQ(TIniFile(ConfigFile("vwFavoriten.ini")).ReadInteger(tool->Text(), "ToolID", 0), 570);
}

TEST_F(Favourites, RemovingThroughABandButtonRemovesOnlyTheFirstWithThatId)
{
    Favourite("A", 570);
    Favourite("B", 560);
    Favourite("C", 570);
    // The button's caption matches none of the favourites, so the match can only be made by the
    // id. "A" and "C" both have 570, and "A" comes first.
    BandWithButton(2, "Zoom", 570);
    MenuFor(band.get()).second->Click();
    EXPECT_EQ(Captions(Tree(0)), (std::vector<std::string>{"B", "C"}));
    // The file is stored again with the removal, in the order the tree now has.
    EXPECT_EQ(TIniFile(ConfigFile("vwFavoriten.ini")).ReadSections(), (std::vector<TQVString>{"B", "C"}));
}

TEST_F(Favourites, RemovingTheSelectedFavouriteOfTheTree)
{
    Favourite("A", 570);
    // Both favourites have id 570 and the second is selected. "A" stays, so removing from the tree
    // goes by the selected item and not by the first matching id as with the band.
    Tree(0)->SetSelected(Favourite("B", 570));
    MenuFor(Tree(0)).second->Click();
    EXPECT_EQ(Captions(Tree(0)), std::vector<std::string>{"A"});
}

TEST_F(Favourites, WithoutTheDatabaseTheFileIsWrittenAnewInTreeOrder)
{
    // An old section that is not in the tree. It must be gone after saving, since the file is
    // replaced and not merged.
    devodirtest::writeFile(ConfigFile("vwFavoriten.ini"), "[Alt]\nToolID=100\nToolIndex=0\n");
    Favourite("Zoom", 570);
    Favourite("Pan", 400);
    window->SaveFavourites();
    // Compares the exact bytes: lines end in CR LF, a blank line stands between sections but not
    // after the last, and ToolIndex is the item's place in the tree from 0.
    EXPECT_EQ(devodirtest::readFile(ConfigFile("vwFavoriten.ini")),
              "[Zoom]\r\nToolID=570\r\nToolIndex=0\r\n\r\n[Pan]\r\nToolID=400\r\nToolIndex=1\r\n");
}

TEST_F(Favourites, TwoEqualCaptionsShareOneSectionWithTheLaterValues)
{
    // The caption is the section name, so the second favourite overwrites the first: ToolID goes
    // from 570 to 560 and ToolIndex from 0 to 1. One favourite is lost in the file, which the log
    // line reports.
    Favourite("Zoom", 570);
    Favourite("Zoom", 560);
    window->SaveFavourites();
    const TIniFile ini(ConfigFile("vwFavoriten.ini"));
    EXPECT_EQ(ini.ReadSections(), std::vector<TQVString>{"Zoom"});
    EXPECT_EQ(ini.ReadInteger("Zoom", "ToolID", 0), 560);
    EXPECT_EQ(ini.ReadInteger("Zoom", "ToolIndex", 0), 1);
    EXPECT_EQ(log.count("Favourite \"Zoom\" stored once"), 1u);
}

TEST_F(Favourites, InDatabaseModeTheStatementsAreQueuedOnTheDefaultServer)
{
    Keep<bool> database(UseDatabase, true);
    // The user id has to appear in the delete and in every insert, so that only this user's rows
    // are replaced.
    Keep<int32_t> user(CurrentRisUserID, 7);
    SqlServer sql;
    std::vector<std::string> asked;
    // Records each lookup. A single entry for two favourites shows that the server is fetched once
    // per save.
    window->GetIODServerCall = [&](const TQVString& kind, const TQVString& name) {
        asked.push_back(kind + "/" + name);
        return &sql.server;
    };
    Favourite("Zoom", 570);
    // The apostrophe has to be doubled in the statement, or it would end the SQL text early.
    Favourite("Patient's", 400);
    window->SaveFavourites();
    EXPECT_EQ(asked, std::vector<std::string>{"DEFAULT/"});
    // The delete has to come first, or it would remove the rows just inserted. The inserts follow
    // in tree order with SortPosition 0 and 1, and the texts are compared blank for blank.
    EXPECT_EQ(sql.control.statements,
              (std::vector<std::string>{
                  "delete from ViewerTools where RisUserID = 7",
                  "insert into ViewerTools (RisUserID, ToolID, SortPosition, SectionID, ToolDescription) values "
                  "(7, 570,0, 0, 'Zoom')",
                  "insert into ViewerTools (RisUserID, ToolID, SortPosition, SectionID, ToolDescription) values "
                  "(7, 400,1, 0, 'Patient''s')",
              }));
    // In database mode the local file is not written as well.
    EXPECT_FALSE(std::filesystem::exists(ConfigFile("vwFavoriten.ini")));
}

TEST_F(Favourites, InDatabaseModeWithoutAUsableServerNothingIsQueued)
{
    Keep<bool> database(UseDatabase, true);
    SqlServer sql;
    Favourite("Zoom", 570);
    // First case: the lookup gives no server at all.
    window->GetIODServerCall = [](const TQVString&, const TQVString&) -> QVIODServer* { return nullptr; };
    window->SaveFavourites();
    // Second case: the server exists and its control connection would take statements, but without
    // a data connection nothing may be queued, not even the delete.
    sql.server.dataConnection = nullptr;
    window->GetIODServerCall = [&](const TQVString&, const TQVString&) { return &sql.server; };
    window->SaveFavourites();
    EXPECT_TRUE(sql.control.statements.empty());
    // There is no fallback to the local file when the server cannot be used.
    EXPECT_FALSE(std::filesystem::exists(ConfigFile("vwFavoriten.ini")));
}

// The local files read at construction without the database.
class LocalFiles : public Favourites
{
protected:
    LocalFiles()
    {
        // The dictionary is loaded once per test run, however many tests use this fixture.
        static std::once_flag once;
        std::call_once(once, [] {
            QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
        });
        // Trades the global printer list for an empty one. The destructor swaps back, so the
        // datasets a test made end up in savedPrinters and are freed with the fixture.
        DicomPrinterList.swap(savedPrinters);
    }
    ~LocalFiles() override { DicomPrinterList.swap(savedPrinters); }

    std::vector<std::unique_ptr<IQVDataset>> savedPrinters;
};

TEST_F(LocalFiles, FavouritesEndInToolIndexOrder)
{
    // The expected order is what inserting at ToolIndex in file order gives: B, then A at 0 before
    // it, C at 1 between them, and Far at the end because 9 is beyond the list. Odd has no number,
    // counts as 0 and goes before A; Negative goes to the end.
    devodirtest::writeFile(ConfigFile("vwFavoriten.ini"), "[B]\nToolID=560\nToolIndex=2\n"
                                                          "[A]\nToolID=570\nToolIndex=0\n"
                                                          "[C]\nToolID=400\nToolIndex=1\n"
                                                          "[Far]\nToolID=250\nToolIndex=9\n"
                                                          "[Odd]\nToolID=x1\nToolIndex=zwei\n"
                                                          "[Negative]\nToolID=8001\nToolIndex=-3\n");
    ReadLocalFavourites(*window);
    EXPECT_EQ(Captions(Tree(0)), (std::vector<std::string>{"Odd", "A", "C", "B", "Far", "Negative"}));
    // The unreadable ToolID "x1" becomes 0, and the entry is still kept.
    EXPECT_EQ(Tags(Tree(0)), (std::vector<intptr_t>{0, 570, 400, 560, 250, 8001}));
    EXPECT_EQ(Tree(0)->Items().RootItem(0)->ColumnText(0), "0");
    // Column 0 keeps the number from the file, 9, and not the place in the tree, which is 4.
    EXPECT_EQ(Tree(0)->Items().RootItem(4)->ColumnText(0), "9");
    EXPECT_EQ(Tree(0)->Items().RootItem(5)->ColumnText(0), "-3");
    // A negative index is logged, but the favourite is not dropped.
    EXPECT_EQ(log.count("ToolIndex -3 is negative"), 1u);
    for (int i = 0; i < 6; ++i)
        EXPECT_GE(Tree(0)->Items().RootItem(i)->ImageIndex, 0) << i;
}

TEST_F(LocalFiles, PrinterSectionsBecomeDatasetsWithDefaults)
{
    // "Leer" has no keys at all and must still become a printer, made up of defaults. "Zweiter"
    // sets a few keys and takes its other values from the defaults.
    devodirtest::writeFile(ConfigFile("vwDcomPrint.ini"), "[Leer]\n\n[Zweiter]\nDescription=Film\nPort=104\n"
                                                          "LandscapeHeight=14\nRemark=Keller\n");
    ReadLocalDicomPrinters();
    ASSERT_EQ(DicomPrinterList.size(), 2u);
    IQVDataset& first = *DicomPrinterList[0];
    // Element 0x1001 is the section's place in the file from 0, so the second printer has "1".
    EXPECT_EQ(first.getElementValue(QVTagAddress(0x9913, 0x1001, 0)), "0");
    EXPECT_EQ(first.getElementValue(QVTagAddress(0x9913, 0x1002, 0)), "_");
    EXPECT_EQ(first.getElementValue(QVTagAddress(0x9913, 0x1003, 0)), "DEVODIR");
    EXPECT_EQ(first.getElementValue(QVTagAddress(0x9913, 0x1004, 0)), "XYZ");
    // All 30 elements from 0x1001 to 0x101E must be present, even those without a value, so that
    // reading one does not meet a missing element.
    for (uint16_t element = 0x1001; element <= 0x101E; ++element)
        EXPECT_NE(first.getElement(QVTagAddress(0x9913, element, 0)), nullptr) << std::hex << element;
    EXPECT_EQ(first.getElementValue(QVTagAddress(0x9913, 0x100F, 0)), "");

    IQVDataset& second = *DicomPrinterList[1];
    EXPECT_EQ(second.getElementValue(QVTagAddress(0x9913, 0x1001, 0)), "1");
    EXPECT_EQ(second.getElementValue(QVTagAddress(0x9913, 0x1006, 0)), "104");
    // Page sizes are kept as multiples of 4.
    EXPECT_EQ(second.getElementValue(QVTagAddress(0x9913, 0x101D, 0)), "12");
    EXPECT_EQ(second.getElementValue(QVTagAddress(0x9913, 0x101E, 0)), "Keller");
    // The lookup name is "DP: " followed by the description, not by the section name; a printer
    // without a description is found under the default "_".
    EXPECT_EQ(FindDicomPrinter("DP: Film"), &second);
    EXPECT_EQ(FindDicomPrinter("DP: _"), &first);
}

// Neither file is written here. Reading must then leave both lists empty without failing.
TEST_F(LocalFiles, MissingFilesGiveEmptyLists)
{
    ReadLocalFavourites(*window);
    ReadLocalDicomPrinters();
    EXPECT_EQ(Tree(0)->Items().RootCount(), 0);
    EXPECT_TRUE(DicomPrinterList.empty());
}

} // namespace
