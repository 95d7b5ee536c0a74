// The shell's small windows: the export form, the transfer log window, the
// density readout's skin, the tool forms' place above the viewer frames, and
// the frames' refusal to be minimised by anyone but the application.

#include "TestMonitorSetupSupport.h"

#include "DevodirTestSupport.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDensityForm.h"
#include "TDicomDump.h"
#include "TElMemo.h"
#include "TExport.h"
#include "TImage.h"
#include "TMonitorFormular.h"
#include "TMoveLogger.h"
#include "TNEWDATAFORM.h"
#include "TTimer.h"
#include "TTopLoad.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "WinMessages.h"
#include "WinWidgetWindow.h"
#include "WinWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

TEST(ExportForm, AnEmptyBorderlessSkinnedForm)
{
    setuptest::application();
    TExport form;
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(407, 151), form.size());
    EXPECT_EQ(TQVString("Export"), form.Caption());
    TVistaOptik* skin = SkinOf(&form);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(0, skin->GlyphNumber());
    // Nothing but what the skin puts there.
    for (QWidget* child : form.findChildren<QWidget*>())
        EXPECT_EQ(skin->CaptionImage(), child) << child->metaObject()->className();
    EXPECT_FALSE(form.isVisible());
}

TEST(MoveLogger, TheLogWindowShowsItsTextAndAusblendenHidesIt)
{
    setuptest::application();
    TMoveLogger form(nullptr);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QSize(734, 507), form.size());
    EXPECT_EQ(TQVString("Move Logger"), form.Caption());
    EXPECT_EQ(QRect(16, 44, 697, 397), form.ElMemo1->geometry());
    EXPECT_EQ(QPlainTextEdit::WidgetWidth, form.ElMemo1->lineWrapMode());
    EXPECT_EQ(Qt::ScrollBarAlwaysOn, form.ElMemo1->verticalScrollBarPolicy());
    EXPECT_EQ(QRect(568, 455, 145, 36), form.btnHide->geometry());
    EXPECT_EQ(TQVString("Ausblenden"), form.btnHide->Caption());
    ASSERT_NE(nullptr, SkinOf(&form));
    EXPECT_EQ(710, SkinOf(&form)->GlyphNumber());
    // Themed: the skin's colours on the button and the memo.
    EXPECT_EQ(ThemeColor, form.btnHide->Color());
    EXPECT_EQ(ThemeColor, form.ElMemo1->Color());

    form.ElMemo1->clear();
    form.ElMemo1->appendPlainText(QStringLiteral("DICOM Move ist schon beendet."));
    form.Show();
    setuptest::settleWithSentMessages();
    ASSERT_TRUE(form.isVisible());
    form.btnHide->Click();
    setuptest::settleWithSentMessages();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QStringLiteral("DICOM Move ist schon beendet."), form.ElMemo1->toPlainText());
}

// A caption set on the shown form itself is drawn at once, not only when the
// form's activation next changes.
TEST(MoveLogger, ACaptionSetOnTheShownFormIsDrawn)
{
    setuptest::application();
    TMoveLogger form(nullptr);
    form.Show();
    // The activation check redraws the caption every 100 ms when it finds the
    // activation changed; stopped, only the new caption can change the picture.
    for (TTimer* check : SkinOf(&form)->ActivationTimers())
        check->SetEnabled(false);
    setuptest::settleWithSentMessages();
    TImage* caption = SkinOf(&form)->CaptionImage();
    ASSERT_NE(nullptr, caption);
    const QImage before = caption->Picture().copy();
    ASSERT_FALSE(before.isNull());

    form.SetCaption("Downloads werden geladen ...");
    setuptest::settleWithSentMessages();

    EXPECT_NE(caption->Picture(), before);
    form.Hide();
}

TEST(DensityForm, TheCaptionCarriesGlyph610)
{
    setuptest::application();
    TDensityForm form(nullptr);
    ASSERT_NE(nullptr, SkinOf(&form));
    EXPECT_EQ(610, SkinOf(&form)->GlyphNumber());
    ASSERT_NE(nullptr, SkinOf(&form)->CaptionImage());
}

// Every tool form: its window class, and each of the four messages lifts it
// above a viewer frame that was brought over it.
TEST(ToolForms, EachToolFormsHookReceivesTheFourMessages)
{
    setuptest::ViewerFrameStage stage;
    const HWND frame = stage.frame;

    struct Case
    {
        const char* className;
        std::function<std::unique_ptr<TForm>(HWND&)> make;
    };
    const std::vector<Case> cases = {
        {"TMoveLogger", [](HWND& h) { auto f = std::make_unique<TMoveLogger>(nullptr); h = f->Handle(); return std::unique_ptr<TForm>(std::move(f)); }},
        {"TDensityForm", [](HWND& h) { auto f = std::make_unique<TDensityForm>(nullptr); h = f->Handle(); return std::unique_ptr<TForm>(std::move(f)); }},
        {"TExport", [](HWND& h) { auto f = std::make_unique<TExport>(nullptr); h = f->Handle(); return std::unique_ptr<TForm>(std::move(f)); }},
        {"TTopLoad", [](HWND& h) { auto f = std::make_unique<TTopLoad>(nullptr); h = f->Handle(); return std::unique_ptr<TForm>(std::move(f)); }},
        {"TDicomDump", [](HWND& h) {
             auto f = std::make_unique<TDicomDump>(nullptr);
             f->CurrentViewport = [] { return nullptr; };
             h = f->Handle();
             return std::unique_ptr<TForm>(std::move(f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        HWND tool = nullptr;
        std::unique_ptr<TForm> form = c.make(tool);
        ASSERT_NE(nullptr, tool);
        EXPECT_EQ(TQVString(c.className), GetWindowClassName(tool));
        BringWindowToTop(frame);
        setuptest::settleWithSentMessages();
        ASSERT_LT(setuptest::zPlace(frame), setuptest::zPlace(tool));

        form->Show();
        setuptest::settleWithSentMessages();
        EXPECT_LT(setuptest::zPlace(tool), setuptest::zPlace(frame)) << "WM_SHOWWINDOW";

        WINDOWPOS position{};
        position.hwnd = tool;
        position.x = form->x();
        position.y = form->y();
        position.cx = form->width();
        position.cy = form->height();
        for (UINT message : {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP}) {
            // The show made the tool top-most; a frame comes over it only
            // once it is an ordinary window again.
            // The stacking model is read before the window system catches up
            // (a change of the top-most flag shows the window again).
            SetWindowPos(tool, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            BringWindowToTop(frame);
            ASSERT_LT(setuptest::zPlace(frame), setuptest::zPlace(tool)) << message;
            const LPARAM lParam = message == WM_ACTIVATEAPP ? 0 : reinterpret_cast<LPARAM>(&position);
            SendMessageA(tool, message, message == WM_ACTIVATEAPP ? 1 : 0, lParam);
            EXPECT_LT(setuptest::zPlace(tool), setuptest::zPlace(frame)) << message;
            setuptest::settleWithSentMessages();
        }
        form->Hide();
        setuptest::settleWithSentMessages();
    }
}

TEST(MonitorFrame, OnlyTheApplicationsOwnMinimiseMinimisesAFrame)
{
    TApplication& application = setuptest::application();
    TMonitorFormular frame;
    frame.Show();
    setuptest::settleWithSentMessages();

    // The window manager or the task bar.
    frame.showMinimized();
    setuptest::settleWithSentMessages();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(Qt::WindowNoState, frame.windowState() & Qt::WindowMinimized);

    // The system menu's Minimise.
    EXPECT_EQ(1, SendMessageA(frame.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0));
    setuptest::settleWithSentMessages();
    EXPECT_FALSE(frame.isMinimized());

    // Window button 2.
    application.Minimize();
    setuptest::settleWithSentMessages();
    EXPECT_TRUE(frame.isMinimized());
    EXPECT_TRUE(application.Minimized());
    frame.showNormal();
    setuptest::settleWithSentMessages();
    EXPECT_FALSE(application.Minimized());
    application.SetMinimized(false);
    frame.Hide();
}

} // namespace
