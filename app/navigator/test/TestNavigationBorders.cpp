// The navigation window's resize borders and its own bottom grip.

#include "NavigationWindowSupport.h"

#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"

using navtest::NavigationWindowTest;

namespace {

TEST_F(NavigationWindowTest, TheWindowHasItsBordersAndBottomGripAlsoAfterTheSideBarFolds)
{
    TVistaOptik* skin = window->Skin;
    ASSERT_NE(skin, nullptr);
    for (TPanel* border : {skin->LeftBorder(), skin->RightBorder(), skin->BottomBorder()}) {
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->parentWidget(), window.get());
        EXPECT_EQ(border->Color(), ThemeColor);
    }
    // Resize events reach a shown window.
    window->show();
    auto* own = window->findChild<TImage*>("borderBottom");
    ASSERT_EQ(own, window->borderBottom);

    // The side bar's fold and unfold places the borders again (the side bar
    // calls this on the window's skin).
    for (const QSize size : {QSize(900, 660), QSize(760, 600)}) {
        skin->ResetResizeBorders();
        window->SetSize(size.width(), size.height());
        EXPECT_EQ(skin->LeftBorder()->x(), 0);
        EXPECT_EQ(skin->RightBorder()->geometry().right(), size.width() - 1);
        EXPECT_EQ(skin->BottomBorder()->geometry(), QRect(0, size.height() - 3, size.width(), 3));
        // The window's own bottom image is its bottom grip.
        EXPECT_TRUE(own->OnMouseDown);
        EXPECT_TRUE(own->OnMouseEnter);
        // Above the window's face.
        const QObjectList children = window->children();
        EXPECT_GT(children.indexOf(skin->BottomBorder()), children.indexOf(window->LeftSideBack));
    }
}

} // namespace
