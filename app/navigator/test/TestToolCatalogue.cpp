// The tool catalogue of the side bar and the user buttons of RAZUzoruv.ini.

#include "ToolWindowSupport.h"

#include "MouseToolTable.h"
#include "QVLanguage.h"
#include "TElTree.h"

#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <string>

using navtest::ToolWindowTest;

namespace {

class ToolCatalogue : public ToolWindowTest
{
protected:
    ToolCatalogue()
    {
        devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), "[Buttons]\n"
                                                            "SectionID1=1\nInternal1=-1\nName1=Eigenes Werkzeug\n"
                                                            "SectionID2=4\nInternal2=570\nName2=Lupe\n"
                                                            "SectionID3=-1\n"
                                                            "SectionID4=1\nName4=hinter dem Ende\n");
    }
};

TEST_F(ToolCatalogue, TheSevenTreesGetTheirBuiltInEntriesThenTheUserButtons)
{
    MakeBand();
    window->FillToolTrees(nullptr, true);
    const std::vector<size_t> builtIn{16, 8, 14, 16, 14, 8, 12};
    const std::vector<size_t> user{1, 0, 1, 0, 0, 0, 0};
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(Tags(Tree(k)).size(), builtIn[k - 1] + user[k - 1]) << "tree " << k;

    // Tree 1: text 550 -> 250 first, 1030 -> 1490 last of the built-ins,
    // then the user button by its key number.
    EXPECT_EQ(Captions(Tree(1)).front(), GetUiText(550));
    EXPECT_EQ(Tags(Tree(1)).front(), 250);
    EXPECT_EQ(Captions(Tree(1))[15], GetUiText(1030));
    EXPECT_EQ(Tags(Tree(1))[15], 1490);
    EXPECT_EQ(Captions(Tree(1)).back(), "Eigenes Werkzeug");
    EXPECT_EQ(Tags(Tree(1)).back(), 8001);
    // Section 4 is tree 3; its user button runs the built-in 570.
    EXPECT_EQ(Captions(Tree(3)).back(), "Lupe");
    EXPECT_EQ(Tags(Tree(3)).back(), 570);
    EXPECT_EQ(Tags(Tree(2)), (std::vector<intptr_t>{260, 500, 1440, 280, 380, 370, 430, 340}));
    EXPECT_EQ(Tags(Tree(6)), (std::vector<intptr_t>{260, 680, 560, 550, 570, 590, 650, 400}));
    EXPECT_EQ(Tags(Tree(7)), (std::vector<intptr_t>{970, 980, 1090, 1100, 1370, 1380, 1450, 1460, 1470, 1480, 930, 810}));
    EXPECT_EQ(Captions(Tree(7))[10], GetUiText(582));
    EXPECT_EQ(Tags(Tree(4)).front(), 320);
    EXPECT_EQ(Tags(Tree(5)).front(), 1070);

    // Every entry got an icon, in the order the trees were filled: tree 5
    // before tree 4.
    const int32_t fifth = Tree(5)->Items().RootItem(0)->ImageIndex;
    const int32_t fourth = Tree(4)->Items().RootItem(0)->ImageIndex;
    ASSERT_GE(fifth, 0);
    EXPECT_LT(fifth, fourth);
    EXPECT_EQ(Tree(3)->Items().RootItem(0)->ImageIndex + 15, Tree(5)->Items().RootItem(0)->ImageIndex);
}

TEST_F(ToolCatalogue, CaptionsShowTheTextTablesAmpersandOnce)
{
    window->FillToolTrees(nullptr, true);
    // Text 586 writes its shown ampersand as a label caption does, "&&".
    ASSERT_EQ(GetUiText(586), "Mammo CC && MLO + Voraufnahmen");
    EXPECT_EQ(Captions(Tree(5)).front(), "Mammo CC & MLO + Voraufnahmen");
}

TEST_F(ToolCatalogue, WithoutAMenuBandOnlyTheBuiltInsAreListed)
{
    window->FillToolTrees(nullptr, true);
    EXPECT_EQ(Tags(Tree(1)).size(), 16u);
    EXPECT_EQ(Tags(Tree(3)).size(), 14u);
}

// A built-in entry of a tool's command shows the tool table's text for it, as
// the menu band does.
TEST_F(ToolCatalogue, EveryToolEntryShowsItsToolsText)
{
    window->FillToolTrees(nullptr, true);
    size_t toolEntries = 0;
    for (int k = 1; k <= 7; ++k) {
        const std::vector<intptr_t> tags = Tags(Tree(k));
        const std::vector<std::string> captions = Captions(Tree(k));
        ASSERT_EQ(tags.size(), captions.size());
        for (size_t i = 0; i < tags.size(); ++i) {
            const std::optional<MouseTool> tool = ToolOfBandCommand(static_cast<int32_t>(tags[i]));
            if (!tool.has_value())
                continue;
            EXPECT_EQ(captions[i], CaptionAsShown(GetUiText(ToolHintText(*tool))))
                << "tree " << k << ", tool " << *tool;
            ++toolEntries;
        }
    }
    EXPECT_GT(toolEntries, 0u);
}

TEST_F(ToolCatalogue, ASecondFillWithoutClearChangesNothingAndClearKeepsTheFavourites)
{
    MakeBand();
    window->FillToolTrees(nullptr, true);
    window->AddToolItem(Tree(0), 570, "Zoom");
    window->FillToolTrees(nullptr, false);
    EXPECT_EQ(Tags(Tree(1)).size(), 17u);

    // A new RAZUzoruv.ini arrived: the trees are built again from it.
    devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), "[Buttons]\nSectionID1=8\nName1=MPR extern\n");
    window->FillToolTrees(nullptr, true);
    EXPECT_EQ(Tags(Tree(1)).size(), 16u);
    EXPECT_EQ(Tags(Tree(3)).size(), 14u);
    EXPECT_EQ(Tags(Tree(7)).back(), 8001);
    EXPECT_EQ(Captions(Tree(0)), std::vector<std::string>{"Zoom"});
}

TEST_F(ToolCatalogue, UserButtonsCountAndReadByKeyNumber)
{
    TNEWTOPFORM_R* menuBand = MakeBand();
    EXPECT_EQ(menuBand->CountUserButtons(1), 1);
    EXPECT_EQ(menuBand->CountUserButtons(4), 1);
    EXPECT_EQ(menuBand->CountUserButtons(3), 0);

    int32_t internal = 0;
    int32_t n = 0;
    TQVString name;
    ASSERT_TRUE(menuBand->GetUserButton(4, 1, internal, name, n));
    EXPECT_EQ(internal, 570);
    EXPECT_EQ(name, "Lupe");
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(menuBand->GetUserButton(1, 1, internal, name, n));
    EXPECT_EQ(internal, -1);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(menuBand->GetUserButton(1, 2, internal, name, n));

    // Defaults of a button without name and internal id.
    devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), "[Buttons]\nSectionID1=5\n");
    ASSERT_TRUE(menuBand->GetUserButton(5, 1, internal, name, n));
    EXPECT_EQ(name, "---");
    EXPECT_EQ(internal, -1);
}

} // namespace

// Every tool's row names its tool in its hint, as its menu band button
// does. The three rows at the end of the measurements read alike ("Alle
// Annotationen Löschen", the same hint on each): each name says what its
// row does, every annotation of the series, the one clicked, or the part of
// the image saved.
TEST_F(ToolCatalogue, EveryToolRowNamesItsToolInItsHint)
{
    window->FillToolTrees(nullptr, true);
    std::map<int32_t, std::string> lastRows;
    for (int k = 1; k <= 7; ++k) {
        TElTree* tree = Tree(k);
        for (int32_t i = 0; i < tree->Items().Count(); ++i) {
            TElTreeItem* item = tree->Items().Item(i);
            EXPECT_EQ(item->Hint(), item->Text()) << "tree " << k;
            if (item->Tag == 140 || item->Tag == 1290 || item->Tag == 1270)
                lastRows[static_cast<int32_t>(item->Tag)] = item->Text();
        }
    }
    EXPECT_EQ(lastRows[140], "Alle Annotationen der Serie löschen");
    EXPECT_EQ(lastRows[1290], "Angeklickte Annotation löschen");
    EXPECT_EQ(lastRows[1270], "Bildausschnitt als Bild speichern");
}

// The tools' names read in one style, a verb after its noun in lower case
// ("Fläche messen", "Text einzeichnen"), but for the names users have long
// known the tools by, which keep their capital verb. "Text Einzeichnen" and
// "Skalierung Anzeigen" stood beside "Fläche messen".
TEST_F(ToolCatalogue, EveryToolNameWritesItsVerbInLowerCaseButTheEstablishedNames)
{
    const std::set<std::string> established{
        "Linie Zeichnen", "Kreis Zeichnen", "Rechteck Zeichnen", "Entfernung Messen", "Dichte Messen",
        "Punkt Dichte Messen", "Pfeil Zeichnen", "Winkel Messen",
        "Viewport Synchronisieren", "Bilder horizontal Spiegeln", "Bilder vertikal Spiegeln", "Bilder -90° Drehen",
        "Bilder +90° Drehen", "Bilder Invertieren", "Bilder Drucken", "Scoutlinien auf dem Bild Anzeigen",
        "Orientierung Anzeigen", "Text Anzeigen", "Schalter Anzeigen", "Bild Automatisch Zoomen",
        "Bild Verschieben"};
    const std::set<std::string> verbs{"zeichnen", "einzeichnen", "messen", "anzeigen", "löschen", "spiegeln",
                                      "drehen", "invertieren", "synchronisieren", "zoomen", "verschieben",
                                      "drucken", "speichern", "verwalten", "setzen", "senden", "schließen",
                                      "entfernen", "hinzufügen"};
    window->FillToolTrees(nullptr, true);
    std::set<std::string> kept;
    for (int k = 1; k <= 7; ++k) {
        for (const std::string& name : Captions(Tree(k))) {
            if (established.count(name) != 0) {
                kept.insert(name);
                continue;
            }
            const QStringList words = QString::fromStdString(name).split(' ', Qt::SkipEmptyParts);
            for (qsizetype w = 1; w < words.size(); ++w) {
                const bool verb = verbs.count(words[w].toLower().toStdString()) != 0;
                EXPECT_FALSE(verb && words[w].front().isUpper()) << "tree " << k << ": \"" << name << "\"";
            }
        }
    }
    // The established names are still there, each as it stood.
    EXPECT_EQ(kept, established);
}
