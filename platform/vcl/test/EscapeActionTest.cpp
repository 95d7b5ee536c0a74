#include "EscapeAction.h"
#include "TForm.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Esc in any control of a dialog runs the dialog's action (its cancel or
// close): the settings, print, cine and send windows closed on no key.
TEST(EscapeAction, EscInAnyControlOfTheWindowRunsItsAction)
{
    TForm form;
    auto* edit = new QLineEdit(&form);
    auto* button = new QPushButton("OK", &form);
    button->move(0, 40);
    int runs = 0;
    SetEscapeAction(&form, [&] {
        ++runs;
        form.Close();
    });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QWidget* focused : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button)}) {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible()) << focused->metaObject()->className();
    }
    EXPECT_EQ(runs, 2);
    // Another key runs nothing.
    form.show();
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(form.isVisible());
}

// A second call replaces the first action rather than adding to it.
TEST(EscapeAction, ASecondActionReplacesTheFirst)
{
    TForm form;
    auto* edit = new QLineEdit(&form);
    int first = 0;
    int second = 0;
    SetEscapeAction(&form, [&] { ++first; });
    SetEscapeAction(&form, [&] { ++second; });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

} // namespace
