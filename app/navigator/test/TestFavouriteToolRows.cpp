// The favourite tool rows of the server (or its cache) in the side bar's
// favourites tree: their order by sort position, the rows that add nothing,
// and the icon each gets.

#include "ToolWindowSupport.h"

#include "FavouriteToolRows.h"
#include "QVDataDictionary.h"
#include "QVDicomDataset.h"
#include "RowValues.h"
#include "TElTree.h"
#include "TImageList.h"

#include <QColor>
#include <QImage>

using navtest::ToolWindowTest;

namespace {

// Feeds favourite tool rows to AddFavouriteToolRow and checks the captions, tags, order and icons
// that result in tree 0. A test describes a row with the plain values here; the fixture's Add
// turns them into a dataset, leaving out the keys whose text is null, and passes it on. The
// dictionary has to be loaded before a row is built, which the fixture's constructor sees to.
struct ToolRowValues
{
    const char* section;
    const char* tool;
    const char* position;
    const char* description;
};

class FavouriteToolRows : public ToolWindowTest
{
protected:
    // The rows' keys take their VRs from the program's dictionary.
    FavouriteToolRows() { QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string()); }
    void Add(const ToolRowValues& values)
    {
        QVDicomDataset row;
        // Section, tool, position and description sit in group 0x9913 under these elements; the
        // order of the pairs follows the struct.
        const std::pair<uint16_t, const char*> keys[] = {
            {0x1041, values.section}, {0x1043, values.tool}, {0x1049, values.position}, {0x1044, values.description}};
        for (const auto& [element, text] : keys)
            if (text != nullptr)
                rowvalues::Put(&row, 0x9913, element, text);
        AddFavouriteToolRow(&row);
    }
    // Returns the picture itself, so two list entries with equal pixels compare equal whatever
    // their index.
    QImage IconOf(int32_t index) const { return window->SideBarIconList->Image(index); }
};

TEST_F(FavouriteToolRows, RowsGoBehindTheLastItemOfAPositionNotAboveTheirs)
{
    // "zwei" goes before "erste 5" because 2 is below 5, "zweite 5" goes behind its equal, and
    // "eins" goes to the front. Equal positions thus keep their order of arrival.
    Add({"0", "570", "5", "erste 5"});
    Add({"0", "250", "2", "zwei"});
    Add({"0", "400", "5", "zweite 5"});
    Add({"0", "560", "1", "eins"});
    EXPECT_EQ(Captions(Tree(0)), (std::vector<std::string>{"eins", "zwei", "erste 5", "zweite 5"}));
    EXPECT_EQ(Tags(Tree(0)), (std::vector<intptr_t>{560, 250, 570, 400}));
    EXPECT_EQ(Tree(0)->Items().RootItem(0)->ColumnText(0), "1");

    // A neighbour whose column 0 holds no number counts as 0.
    Tree(0)->Items().Clear();
    TElTreeItem* odd = Tree(0)->Items().AddChild(nullptr, "ohne Zahl");
    odd->SetColumnText(0, "x");
    // Position 0 ties with the neighbour's unreadable "x", which counts as 0, so the new row lands
    // behind it.
    Add({"0", "250", "0", "null"});
    EXPECT_EQ(Captions(Tree(0)), (std::vector<std::string>{"ohne Zahl", "null"}));
}

TEST_F(FavouriteToolRows, RowsOfAnotherSectionOrLackingAKeyAddNothing)
{
    // The first row differs only in its section; each of the others lacks exactly one of the four
    // keys.
    const ToolRowValues rows[] = {
        {"1", "570", "1", "Abschnitt 1"}, {nullptr, "570", "1", "ohne Abschnitt"}, {"0", nullptr, "1", "ohne Id"},
        {"0", "570", nullptr, "ohne Position"}, {"0", "570", "1", nullptr},
    };
    for (const ToolRowValues& row : rows)
        Add(row);
    // A null row is accepted and adds nothing either.
    AddFavouriteToolRow(nullptr);
    EXPECT_EQ(Tree(0)->Items().RootCount(), 0);
}

TEST_F(FavouriteToolRows, UserButtonsTakeTheirIconElseTheGlyphOf8000)
{
    MakeBand();
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    picture.setPixelColor(0, 0, QColor(0, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(ConfigFile("eigen.bmp")), "BMP"));
    // Icon1 belongs to tool 8001. Tool 8002 has no entry here and so falls back to the glyph of
    // 8000.
    devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), "[Buttons]\nIcon1=eigen.bmp\n");
    Add({"0", "8001", "1", "mit Bild"});
    Add({"0", "8002", "2", "ohne Bild"});
    Add({"0", "250", "3", "Zoom"});
    const auto image = [&](int i) { return IconOf(Tree(0)->Items().RootItem(i)->ImageIndex); };
    EXPECT_EQ(image(0), IconOf(window->AddToolIcon(8001)));
    // Without this check the test would also pass if 8001 had fallen back to the same glyph.
    EXPECT_NE(image(0), IconOf(window->AddToolIcon(8000)));
    EXPECT_EQ(image(1), IconOf(window->AddToolIcon(8000)));
    EXPECT_EQ(image(2), IconOf(window->AddToolIcon(250)));
    EXPECT_NE(image(2), image(1));
}

} // namespace
