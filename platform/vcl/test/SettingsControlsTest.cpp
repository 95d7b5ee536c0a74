// The colour list and the folder tree of the settings dialog.

#include "TElShellTree.h"
#include "TzcColorComboBox.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the colour list and the folder tree through the values their callers read: selected
// colour, entry texts, swatches, selected path and tree items. Colours are plain numbers with red
// in the lowest byte, then green, then blue, so 1193046 (0x123456) is red 86, green 52, blue 18.
// Unlike the navigation controls, both controls here report changes made by code too; OnSelect is
// the colour list's hook for the user's choice. The tree tests work on real folders, a temporary
// one and the root of the file system.
TEST(TzcColorComboBox, NamesItsColoursAndKeepsAnyOtherAsAnEntryOfItsOwn)
{
    TzcColorComboBox box;
    // Taken before anything is selected, so that entries added for colours without a name can be
    // told from the built-in ones.
    const int named = box.count();
    box.SetSelected(3145645);
    EXPECT_EQ(box.currentText().toStdString(), "Gelbgrün");
    EXPECT_EQ(box.Selected(), 3145645u);
    box.SetSelected(1193046);
    EXPECT_EQ(box.Selected(), 1193046u);
    EXPECT_EQ(box.currentText().toStdString(), "RGB 86, 52, 18");
    EXPECT_EQ(box.count(), named + 1);
    // The same colour again finds the entry added before and adds no second one.
    box.SetSelected(1193046);
    EXPECT_EQ(box.count(), named + 1);
    // A colour without a name gives an empty text here; the "RGB ..." text belongs to the list
    // entry.
    EXPECT_EQ(TzcColorComboBox::ColourName(1193046), "");
    EXPECT_EQ(TzcColorComboBox::ColourName(16777215), "Weiß");
}

// Every entry's swatch is 12 pixels of its own colour, in each list made
// (the lists share their pictures), a kept colour's too.
TEST(TzcColorComboBox, EachEntryShowsASwatchOfItsColourInEveryList)
{
    TzcColorComboBox first;
    TzcColorComboBox second;
    // Gives the second list one entry that the first does not have.
    second.SetSelected(1193046);
    for (TzcColorComboBox* box : {&first, &second}) {
        // Keeps the loop below from passing on an empty or short list.
        ASSERT_GE(box->count(), 36);
        for (int i = 0; i < box->count(); ++i) {
            SCOPED_TRACE(box->itemText(i).toStdString());
            const uint32_t value = box->itemData(i).toUInt();
            const QImage swatch = box->itemIcon(i).pixmap(12, 12).toImage();
            // QIcon may return a pixmap smaller than the one asked for, so the size is settled
            // before the far corner is read.
            ASSERT_EQ(swatch.size(), QSize(12, 12));
            // Unpacks the value byte by byte, lowest first: 255 gives red 255 with green and blue
            // 0.
            const QColor expected(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                                  static_cast<int>((value >> 16) & 0xFF));
            EXPECT_EQ(swatch.pixelColor(0, 0), expected);
            EXPECT_EQ(swatch.pixelColor(11, 11), expected);
        }
    }
    // Pictures are shared between lists, but entries are not: the kept colour appears in the
    // second list alone.
    EXPECT_EQ(second.count(), first.count() + 1);
}

TEST(TzcColorComboBox, OnChangeFollowsEveryChangeAndOnSelectOnlyTheUsersChoice)
{
    TzcColorComboBox box;
    int changes = 0;
    int selections = 0;
    box.OnChange = [&] { ++changes; };
    box.OnSelect = [&] { ++selections; };
    box.SetSelected(255);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selections, 0);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // One key press counts as both a change and a choice by the user, so both counters go up by
    // one.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(selections, 1);
    EXPECT_NE(box.Selected(), 255u);
}

TEST(TElShellTree, ShowsFoldersOnlyWithoutDotFoldersAndGivesTheFullPath)
{
    TempFolder folder("shell-tree");
    // Folder b gets a subfolder and a stays empty, which the expand indicators below depend on. b
    // is also created first, so the order a, b has to come from the tree.
    std::filesystem::create_directories(folder.file("b/inner"));
    std::filesystem::create_directories(folder.file("a"));
    std::filesystem::create_directories(folder.file(".hidden"));
    writeFile(folder.file("file.txt"), "x");

    TElShellTree tree;
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "/");
    int changes = 0;
    tree.OnAfterSelectionChange = [&] { ++changes; };
    ASSERT_TRUE(tree.SetSelectedPath(folder.file("a")));
    EXPECT_EQ(tree.SelectedPath(), folder.file("a"));
    // The selection was made by code and is reported all the same.
    EXPECT_EQ(changes, 1);
    const QTreeWidgetItem* parent = tree.currentItem()->parent();
    ASSERT_NE(parent, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < parent->childCount(); ++i)
        names.push_back(parent->child(i)->text(0).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // A folder shows the expand sign if it has a folder inside: b holds inner, a holds nothing.
    EXPECT_EQ(parent->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(parent->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    // A file, a dot folder and a relative path are all refused. A refusal must leave the old
    // selection in place and report nothing, which the last two checks confirm.
    EXPECT_FALSE(tree.SetSelectedPath(folder.file("file.txt")));
    EXPECT_FALSE(tree.SetSelectedPath(folder.file(".hidden")));
    EXPECT_FALSE(tree.SetSelectedPath("relative/path"));
    EXPECT_EQ(tree.SelectedPath(), folder.file("a"));
    EXPECT_EQ(changes, 1);
}

// A tree on a page nobody opened has read no folder; when the page shows,
// the tree shows the root's folders as a tree read at once did.
TEST(TElShellTree, ReadsTheRootsFoldersWhenItFirstShows)
{
    std::vector<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator("/")) {
        const std::string name = entry.path().filename().string();
        // With an error code, an entry whose type cannot be read counts as no folder instead of
        // ending the test with an exception. is_directory() follows links, so a link to a folder
        // is expected in the tree as well.
        std::error_code error;
        if (name[0] != '.' && entry.is_directory(error))
            expected.push_back(name);
    }
    // directory_iterator gives no particular order, while the tree shows its folders sorted.
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty());

    QWidget page;
    auto* tree = new TElShellTree(&page);
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    // The root item exists from the start, but its folders are not read until the tree is shown.
    EXPECT_EQ(root->childCount(), 0);
    // Showing the page shows its child widgets too, and the folders are expected as soon as this
    // call returns, with no event processing in between.
    page.show();
    std::vector<std::string> shown;
    for (int i = 0; i < root->childCount(); ++i)
        shown.push_back(root->child(i)->text(0).toStdString());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(root->isExpanded());
    // Shown again: read once, nothing added twice.
    page.hide();
    page.show();
    EXPECT_EQ(root->childCount(), static_cast<int>(expected.size()));
}

} // namespace
