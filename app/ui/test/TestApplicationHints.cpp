// The application's hints, shown in the skin's hint window: the viewer's and
// the menu band's controls, and a hint at the screen's edge.

#include "TestMonitorSetupSupport.h"

#include "SettingsGlobals.h"
#include "TDevodirHint.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TNEWTOPFORM_R.h"
#include "TVistaOptik.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Installs the skin's hint window and the viewer's hint hook on the global Application for one
// test, with fixed font settings so that the window's size can be computed.
class ApplicationHintTest : public ::testing::Test
{
protected:
    // The initialisers save the font settings before the body overwrites them; the destructor
    // writes them back.
    ApplicationHintTest()
        : m_fontName(GlobalFontName), m_fontSize(DefaultFontSize), m_treeDiff(TreeSmallFontSizeDiff),
          m_quality(FontQuality)
    {
        setuptest::application();
        GlobalFontName = "Arial";
        DefaultFontSize = 14;
        TreeSmallFontSizeDiff = -2;
        FontQuality = 3;
        Application->HintWindowClass = [] { return std::make_unique<TDevodirHint>(); };
        Application->OnShowHint = &TFORM_MAIN::ApplicationShowHint;
    }
    ~ApplicationHintTest() override
    {
        // The hint is released while the hooks are still set, then both are cleared so that
        // neither reaches the next test. There may be no window if no hint was asked for.
        if (THintWindow* window = Application->HintWindow())
            window->ReleaseHint();
        Application->OnShowHint = nullptr;
        Application->HintWindowClass = nullptr;
        QToolTip::hideText();
        GlobalFontName = m_fontName;
        DefaultFontSize = m_fontSize;
        TreeSmallFontSizeDiff = m_treeDiff;
        FontQuality = m_quality;
    }

    static void askForHint(QWidget& widget, QPoint global)
    {
        // sendEvent delivers before it returns, so a test can check the hint window on the next
        // line. The global point decides where the hint appears; the local one is just a spot
        // inside the widget.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), global);
        QCoreApplication::sendEvent(&widget, &event);
    }

private:
    TQVString m_fontName;
    int32_t m_fontSize;
    int32_t m_treeDiff;
    int32_t m_quality;
};

TEST_F(ApplicationHintTest, ViewerAndBandHintsShowInTheSkinsWindowNotAsToolTips)
{
    QWidget viewerControl;
    viewerControl.setToolTip("Fenster Ebene eins");
    viewerControl.resize(50, 50);
    viewerControl.show();
    ViewerTable viewers{};
    TNEWTOPFORM_R band(nullptr, MenuBandCommandCalls(viewers, nullptr));
    band.resize(400, 100);
    auto* button = new TImage(&band);
    // Not a command button (Tag 0 or more), which every refill of the band replaces.
    button->Tag = -2000;
    button->setGeometry(10, 10, 32, 32);
    button->setToolTip("Zoom");
    band.show();

    // The cast gives both list entries the type QWidget*, which the braced list needs to deduce
    // its element type.
    for (QWidget* control : {&viewerControl, static_cast<QWidget*>(button)}) {
        askForHint(*control, QPoint(100, 100));
        auto* window = dynamic_cast<TDevodirHint*>(Application->HintWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(QToolTip::isVisible());
        const TQVString text = control->toolTip().toStdString();
        EXPECT_EQ(window->Caption(), text);
        // The viewer's hook wraps at 12 pixels: the hint window keeps one line.
        const QFontMetrics metrics(window->CanvasFont);
        // The width is the text's advance on one line plus 40 pixels, so a wrapped text would give
        // a smaller value.
        EXPECT_EQ(window->width(), metrics.horizontalAdvance(QString::fromStdString(text)) + 40);
        EXPECT_EQ(window->Color, ThemeColor);
        // Below the pointer.
        EXPECT_EQ(window->x(), 100);
        EXPECT_GT(window->y(), 100);

        // It goes when the mouse leaves the control.
        QEvent leave(QEvent::Leave);
        // The real mouse does not move in a test, so the leave event is sent by hand.
        QCoreApplication::sendEvent(control, &leave);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(ApplicationHintTest, TheWindowStaysInsideTheScreenAndARefusedHintShowsNothing)
{
    QWidget control;
    control.setToolTip("Eine recht lange Zeile am Rand");
    control.show();
    const QRect screen = control.screen()->geometry();
    // Two pixels from the corner leave no room below the pointer: on a 1920 x 1080 screen at 0,0
    // the point is 1917,1077, and the window has to be shifted to fit.
    askForHint(control, QPoint(screen.right() - 2, screen.bottom() - 2));
    THintWindow* window = Application->HintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(screen.contains(window->geometry())) << window->geometry().x() << "," << window->geometry().y();

    // The first hint must be gone, or the check below would see it instead of the refused one.
    window->ReleaseHint();
    // Replaces the viewer's hook for the rest of this test; the fixture's destructor clears it.
    Application->OnShowHint = [](TQVString&, bool& canShow, THintInfo&) { canShow = false; };
    askForHint(control, QPoint(100, 100));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
