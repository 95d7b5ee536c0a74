// The colour list and the folder tree of the settings dialog.

#include "TElShellTree.h"
#include "TzcColorComboBox.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

namespace {

TEST(TzcColorComboBox, NamesItsColoursAndKeepsAnyOtherAsAnEntryOfItsOwn)
{
    TzcColorComboBox box;
    const int named = box.count();
    box.SetSelected(3145645);
    EXPECT_EQ(box.currentText().toStdString(), "Gelbgrün");
    EXPECT_EQ(box.Selected(), 3145645u);
    box.SetSelected(1193046);
    EXPECT_EQ(box.Selected(), 1193046u);
    EXPECT_EQ(box.currentText().toStdString(), "RGB 86, 52, 18");
    EXPECT_EQ(box.count(), named + 1);
    box.SetSelected(1193046);
    EXPECT_EQ(box.count(), named + 1);
    EXPECT_EQ(TzcColorComboBox::ColourName(1193046), "");
    EXPECT_EQ(TzcColorComboBox::ColourName(16777215), "Weiß");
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
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(selections, 1);
    EXPECT_NE(box.Selected(), 255u);
}

TEST(TElShellTree, ShowsFoldersOnlyWithoutDotFoldersAndGivesTheFullPath)
{
    TempFolder folder("shell-tree");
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
    EXPECT_EQ(changes, 1);
    const QTreeWidgetItem* parent = tree.currentItem()->parent();
    ASSERT_NE(parent, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < parent->childCount(); ++i)
        names.push_back(parent->child(i)->text(0).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parent->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(parent->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    EXPECT_FALSE(tree.SetSelectedPath(folder.file("file.txt")));
    EXPECT_FALSE(tree.SetSelectedPath(folder.file(".hidden")));
    EXPECT_FALSE(tree.SetSelectedPath("relative/path"));
    EXPECT_EQ(tree.SelectedPath(), folder.file("a"));
    EXPECT_EQ(changes, 1);
}

} // namespace
