// The skin engine on forms: its pictures, the caption's measures and colours,
// the caption's mouse handling, the activation check, the size check and the
// window region.

#include "SkinTestSupport.h"

#include "GlyphResources.h"
#include "LayoutMetrics.h"
#include "OutputDebugString.h"
#include "QVIconImporter.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "SkinPictures.h"
#include "TForm.h"
#include "TImage.h"
#include "TScreen.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "WinCursorPos.h"
#include "WindowMoveLoop.h"
#include "WindowsOnScreen.h"

#include <QVBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace skintest;

namespace {

// A file of the build's skin folder.
std::string BuiltSkinFile(const char* name)
{
    // DEVODIR_SKIN_FOLDER is a string that the build defines; the name is joined to it without a
    // check that the file exists.
    return (std::filesystem::path(DEVODIR_SKIN_FOLDER) / name).string();
}

// The active form, the minimised flag and the font metrics are global and shared by all the tests.
// The constructor resets the first two, and the destructor puts all three back, so that a test
// neither inherits nor leaves behind such a state.
class SkinEngineTest : public ::testing::Test
{
protected:
    SkinEngineTest()
    {
        application();
        Screen->SetActiveForm(nullptr);
        Application->SetMinimized(false);
    }
    ~SkinEngineTest() override
    {
        Screen->SetActiveForm(nullptr);
        Application->SetMinimized(false);
        DefaultFontSize = 14;
        // The measures are computed from DefaultFontSize, so this has to follow the assignment;
        // otherwise later captions would keep the height of the small font.
        ComputeLayoutMetrics();
    }

    // A form of the size with its skin (glyph, auto-close, layered).
    std::unique_ptr<TForm> skinned(int width, int height, int32_t glyph = 390, bool autoClose = false,
                                   bool layered = false)
    {
        auto form = std::make_unique<TForm>();
        // Borderless forms are not held to the skin's size limit, so a test can choose its width
        // and height freely.
        form->setWindowFlag(Qt::FramelessWindowHint);
        form->resize(width, height);
        // The pointer is dropped on purpose: tests get the skin back from the form through SkinOf.
        new TVistaOptik(form.get(), glyph, autoClose, false, layered, false, false, 0, 0);
        return form;
    }

    static QColor captionPixel(const TForm& form, int x, int y)
    {
        // The caption image starts at the form's (0, 0), so x and y are form coordinates as well.
        return SkinOf(&form)->CaptionImage()->Picture().pixelColor(x, y);
    }
};

// ---- the pictures ------------------------------------------------------------

TEST(SkinPictureFiles, TheBuildHoldsEveryNameAndTheGeneratorIsDeterministic)
{
    for (const char* name : SkinPictureFiles())
        EXPECT_TRUE(std::filesystem::is_regular_file(BuiltSkinFile(name))) << name;
    // Counts entries, not files: aurorabig.bmp stands in the list twice, at index 0 and 1.
    EXPECT_EQ(SkinPictureFiles().size(), 23u);
    EXPECT_STREQ(SkinPictureFiles()[0], "aurorabig.bmp");
    EXPECT_STREQ(SkinPictureFiles()[1], "aurorabig.bmp");

    devodirtest::TempFolder first("devodir-skin-a");
    devodirtest::TempFolder second("devodir-skin-b");
    for (const devodirtest::TempFolder* folder : {&first, &second}) {
        // Blocks until the generator has ended. A program that cannot be started or crashes gives
        // a negative status, so the assertion covers that too.
        const int status = QProcess::execute(QStringLiteral(DEVODIR_PICTURE_GENERATOR),
                                             {"--source", QString::fromStdString(folder->file("pictures.cpp")),
                                              "--skin", QString::fromStdString(folder->file("skin"))});
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(devodirtest::readFile(first.file("pictures.cpp")), devodirtest::readFile(second.file("pictures.cpp")));
    for (const char* name : SkinPictureFiles()) {
        const std::string a = devodirtest::readFile(first.file(std::string("skin/") + name));
        // Two empty results would compare equal below, so each picture must first be shown to have
        // content.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, devodirtest::readFile(second.file(std::string("skin/") + name))) << name;
    }
}

TEST(SkinPictureFiles, GeneratedGlyphStripsHaveTheButtonSizes)
{
    const struct
    {
        const char* name;
        QSize size;
    } cases[] = {{"menu_ot_c.bmp", {83, 16}},    {"menu_ct_c.bmp", {83, 16}},    {"menu_ot_m_im.bmp", {148, 17}},
                 {"menu_ct_m_im.bmp", {148, 17}}, {"menu_ot_m_nt.bmp", {113, 17}}, {"HintInfo.bmp", {16, 16}},
                 {"aurorabig.bmp", {1280, 1024}}};
    for (const auto& c : cases) {
        // A file that cannot be read gives a null image of size 0 by 0, so the size check also
        // catches a failed load.
        QImage picture(QString::fromStdString(BuiltSkinFile(c.name)));
        EXPECT_EQ(picture.size(), c.size) << c.name;
    }
    // The caption strip is transparent (yellow) where no glyph is drawn.
    QImage strip(QString::fromStdString(BuiltSkinFile("menu_ot_c.bmp")));
    // The mask drops the alpha byte; what remains is red and green full and blue zero.
    EXPECT_EQ(strip.pixel(0, 0) & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(SkinEngineTest, AMissingFileIsLoggedOnceAndTheFormIsBuilt)
{
    // The first load is run once and its result kept, since the pictures are shared afterwards and
    // a later form would not repeat it.
    const FirstLoad& load = firstLoad();
    EXPECT_TRUE(load.FormBuilt);
    size_t errors = 0;
    for (const std::string& line : devodirtest::splitLines(load.Log))
        if (line.find("ERROR") != std::string::npos)
            ++errors;
    // One line for the whole load: a second one would mean another missing file or a repeated
    // message.
    EXPECT_EQ(errors, 1u) << load.Log;
    EXPECT_NE(load.Log.find("grip_leftright.bmp"), std::string::npos) << load.Log;
    // The missing picture stays null in the set; code that draws with it has to allow for that.
    EXPECT_TRUE(SkinPictures().GripLeftRight.isNull());
}

TEST_F(SkinEngineTest, LaterFormsFindThePicturesWithoutTheFolder)
{
    // The precondition of the test: with the folder gone, the pictures can only come from what is
    // already held.
    ASSERT_FALSE(std::filesystem::exists(firstLoad().Folder));
    devodirtest::LogCapture log(QV_LOG_WARN);
    auto form = skinned(300, 200);
    const SkinPictureSet& skin = SkinPictures();
    for (const QImage* picture : {&skin.Aurora, &skin.AuroraSheet, &skin.Puzzle, &skin.KV, &skin.Home,
                                  &skin.CaptionGlyphs, &skin.BackDef, &skin.HintInfo, &skin.GripBottom})
        EXPECT_FALSE(picture->isNull());
    EXPECT_EQ(skin.Aurora.size(), QSize(1280, 1024));
    // Every picture carries the blend weight 1.
    EXPECT_EQ(qAlpha(skin.Aurora.pixel(10, 10)), 1);
    EXPECT_EQ(log.count("ERROR"), 0u);
    // The same object, not an equal copy: a test that assigns through this pointer changes the
    // background for all forms.
    EXPECT_EQ(SkinBackgroundPicture(), &SkinPictures().Aurora);
}

// ---- the caption -------------------------------------------------------------

TEST_F(SkinEngineTest, ALaidOutFormKeepsItsContentBelowTheCaption)
{
    TForm form;
    form.setWindowFlag(Qt::FramelessWindowHint);
    form.resize(300, 200);
    auto* layout = new QVBoxLayout(&form);
    // With the layout's own margins at zero, the 32 pixels above the face can come only from the
    // skin: 200 - 32 = 168.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* face = new QWidget(&form);
    layout->addWidget(face);
    new TVistaOptik(&form, 390, false, false, false, false, false, 0, 0);
    form.show();
    // Makes the layout place the face now, so that the check does not depend on pending events.
    form.layout()->activate();
    // The whole face stays visible: nothing of it lies under the caption.
    EXPECT_EQ(face->geometry(), QRect(0, 32, 300, 168));
}

TEST_F(SkinEngineTest, CaptionMeasuresFollowTheFontSize)
{
    auto form = skinned(400, 300);
    TVistaOptik* skin = SkinOf(form.get());
    ASSERT_NE(skin->CaptionImage(), nullptr);
    EXPECT_EQ(skin->CaptionImage()->geometry(), QRect(0, 0, 400, 32));
    EXPECT_EQ(skin->CloseRect(), QRect(400 - 57, 0, 40, 16));
    // The two cells touch: the pin starts at 302 and is 41 wide, so it ends at 343, where the
    // close cell begins. Both are measured from the right edge and move with the width.
    EXPECT_EQ(skin->PinRect(), QRect(400 - 98, 0, 41, 16));
    EXPECT_EQ(TVistaOptik::GlyphSizeFor(15), 20);
    EXPECT_EQ(TVistaOptik::TitleXFor(20), 33);

    // The size has to be set first, then the metrics computed, then the form made. The destructor
    // of the fixture restores 14.
    DefaultFontSize = 10;
    ComputeLayoutMetrics();
    auto small = skinned(400, 300);
    EXPECT_EQ(SkinOf(small.get())->CaptionImage()->height(), 24);
}

// A point on the first row or column is outside, unlike with QRect::contains. For the cell at x
// 343, 40 wide, the hits run from 344 to 382; 343 and 343 + 40 = 383 miss. Downwards they run from
// 1 to 15.
TEST_F(SkinEngineTest, HitTestsAreStrict)
{
    const QRect close(343, 0, 40, 16);
    EXPECT_FALSE(TVistaOptik::Inside(close, 343, 5));
    EXPECT_FALSE(TVistaOptik::Inside(close, 350, 0));
    EXPECT_TRUE(TVistaOptik::Inside(close, 344, 1));
    EXPECT_FALSE(TVistaOptik::Inside(close, 383, 5));
    EXPECT_TRUE(TVistaOptik::Inside(close, 382, 15));
}

// The first and the last column in which the caption with `title` differs
// from the caption without one; (-1, -1) when it does not.
std::pair<int, int> TitleColumnsOf(TVistaOptik* skin, const char* title)
{
    skin->SetCaption("");
    // The copy has its own pixels, so drawing the title next cannot change the picture it is
    // compared with.
    const QImage empty = skin->CaptionImage()->Picture().copy();
    skin->SetCaption(title);
    const QImage titled = skin->CaptionImage()->Picture();
    std::pair<int, int> columns(-1, -1);
    for (int x = 0; x < titled.width(); ++x)
        for (int y = 0; y < titled.height(); ++y)
            if (empty.pixel(x, y) != titled.pixel(x, y)) {
                // Columns are visited from left to right, so the first difference is stored once,
                // while the last is overwritten until the scan ends.
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
            }
    return columns;
}

TEST_F(SkinEngineTest, TheTitleStartsRightOfTheGlyph)
{
    auto form = skinned(400, 300);
    const int first = TitleColumnsOf(SkinOf(form.get()), "HHHH").first;
    // The title at 32, its shadow from 33; "H" has a bearing of a pixel or two.
    EXPECT_GE(first, 32);
    EXPECT_LE(first, 35);
}

// On a form as narrow as the preset popup (267 pixels) a long title stops
// before the pin cell: the pin and close buttons stay as without a title.
TEST_F(SkinEngineTest, ALongTitleOfANarrowFormEndsBeforeTheCaptionButtons)
{
    auto form = skinned(267, 294);
    TVistaOptik* skin = SkinOf(form.get());
    const int last = TitleColumnsOf(skin, "Neue Fensterung").second;
    // The lower bound is needed because a title that was not drawn gives -1, which would pass the
    // check below. The pin cell starts at 267 - 98 = 169.
    EXPECT_GT(last, 100);
    EXPECT_LT(last, skin->PinRect().left());
}

TEST_F(SkinEngineTest, GlyphZeroShowsTheProgramMark)
{
    QVIconImporter importer;
    // Without this resource the comparison below would have no mark to compare with.
    ASSERT_FALSE(importer.LoadResource(2).isNull());
    auto form = skinned(400, 300, 0);
    // Loaded at 20 by 20, so that its pixel (10, 10) falls on (15, 13) of the caption. The caller
    // owns the image.
    const std::unique_ptr<QImage> glyph = importer.LoadGlyph(0, 20, 20, true);
    const QImage& caption = SkinOf(form.get())->CaptionImage()->Picture();
    // The mark's centre lies at (5, 3) + (10, 10); the placeholder is black.
    EXPECT_EQ(caption.pixel(15, 13) & 0xFFFFFF, glyph->pixel(10, 10) & 0xFFFFFF);
    EXPECT_NE(caption.pixel(15, 13) & 0xFFFFFF, 0u);
    // The placeholder's blue corner would lie at (5, 3).
    EXPECT_NE(caption.pixel(5, 3) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(SkinEngineTest, ActiveAndInactiveCaptionColours)
{
    auto form = skinned(400, 300);
    Screen->SetActiveForm(form.get());
    // With false the caption follows the screen's active form. The test redraws it after each
    // change, since setting the active form is not relied on to do so.
    SkinOf(form.get())->DrawCaption(false);
    EXPECT_TRUE(Near(captionPixel(*form, 1, 0), 23, 50, 50));
    EXPECT_TRUE(Near(captionPixel(*form, 1, 16), 52, 108, 108));

    Screen->SetActiveForm(nullptr);
    SkinOf(form.get())->DrawCaption(false);
    // Both inactive samples are the active ones less 20 in each channel: 23 becomes 3 here, and
    // 108 becomes 88 on row 16.
    EXPECT_TRUE(Near(captionPixel(*form, 1, 0), 3, 30, 30));
    EXPECT_TRUE(Near(captionPixel(*form, 1, 16), 32, 88, 88));

    // Forced active.
    SkinOf(form.get())->DrawCaption(true);
    // There is no active form at this point, so the active colours can come only from the
    // argument.
    EXPECT_TRUE(Near(captionPixel(*form, 1, 0), 23, 50, 50));
}

TEST_F(SkinEngineTest, AHiddenFormsCaptionIsDrawnWhenFirstLookedAtAsItWasThen)
{
    // The same caption drawn at once on a shown form and later on a hidden
    // one, while the background and the active form change after the hidden
    // one's call. (A new title is drawn anew: it is no change behind the
    // caption's back.)
    const QImage savedBackground = *SkinBackgroundPicture();
    *SkinBackgroundPicture() = CoordinatePicture(512, 64);
    auto shown = skinned(400, 300);
    auto hidden = skinned(400, 300);
    shown->SetCaption("Fenster");
    hidden->SetCaption("Fenster");
    shown->show();
    Screen->SetActiveForm(nullptr);
    SkinOf(shown.get())->DrawCaption(true);
    // This call settles how the caption must look, although nothing has asked for its picture yet.
    SkinOf(hidden.get())->DrawCaption(true);

    QImage white(512, 64, QImage::Format_ARGB32);
    white.fill(Qt::white);
    *SkinBackgroundPicture() = white;
    Screen->SetActiveForm(hidden.get());
    // The first look at the hidden form's caption. Drawing with the present state would give a
    // white background here, not the coordinate picture that the shown form used.
    const QImage later = SkinOf(hidden.get())->CaptionImage()->Picture();
    *SkinBackgroundPicture() = savedBackground;
    EXPECT_TRUE(later == SkinOf(shown.get())->CaptionImage()->Picture());
}

TEST_F(SkinEngineTest, TheFormTakesTheBaseColourAndTheSkinFont)
{
    // Set before the skin is made, because the constructor gives the form its font.
    GlobalFontName = "Arial";
    auto form = skinned(400, 300);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(28, 55, 55));
    EXPECT_EQ(form->font().pointSize(), 14);
    // The background under the caption: black picture blended on the base.
    QImage face(400, 300, QImage::Format_RGB32);
    // Red, so that a spot the skin did not paint would fail the comparison.
    face.fill(Qt::red);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&face);
        SkinOf(form.get())->PaintBackground(painter);
    }
    EXPECT_TRUE(Near(face.pixelColor(200, 150), 28, 55, 55));
}

// ---- caption mouse -------------------------------------------------------------

TEST_F(SkinEngineTest, LeavingTheCloseButtonOutOfTheCaptionDrawsItNormal)
{
    auto form = skinned(400, 300);
    TVistaOptik* skin = SkinOf(form.get());
    const QImage normal = skin->CaptionImage()->Picture().copy();
    const QPoint inClose = skin->CloseRect().center();
    // The caption handlers are called directly, in the order in which Qt would report the pointer:
    // enter, move, leave.
    skin->CaptionMouseEnter();
    skin->CaptionMouseMove(inClose.x(), inClose.y());
    EXPECT_TRUE(skin->HoverClose());
    // Straight out of the caption: no move outside the button first.
    skin->CaptionMouseLeave();
    const QImage after = skin->CaptionImage()->Picture();
    const QRect cell = skin->CloseRect();
    // QRect's bottom and right lie inside the rectangle, so the inclusive bounds cover all 40 by
    // 16 pixels of the cell.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ASSERT_EQ(after.pixel(x, y), normal.pixel(x, y)) << x << "," << y;
}

TEST_F(SkinEngineTest, HoverOverCloseLightsItsCell)
{
    auto form = skinned(400, 300);
    TVistaOptik* skin = SkinOf(form.get());
    const QImage normal = skin->CaptionImage()->Picture().copy();
    const QPoint inClose = skin->CloseRect().center();
    skin->CaptionMouseEnter();
    skin->CaptionMouseMove(inClose.x(), inClose.y());
    // A fixed sample at 343 + 6 = 349, row 6, inside the cell. Reading the same pixel for normal,
    // hovered and pressed shows that the three states differ from one another.
    const int x = skin->CloseRect().x() + 6;
    EXPECT_NE(skin->CaptionImage()->Picture().pixel(x, 6), normal.pixel(x, 6));
    // Pressed, it shows the third background.
    const QImage over = skin->CaptionImage()->Picture().copy();
    skin->CaptionMouseDown(Qt::LeftButton, inClose.x(), inClose.y());
    EXPECT_NE(skin->CaptionImage()->Picture().pixel(x, 6), over.pixel(x, 6));
    EXPECT_NE(skin->CaptionImage()->Picture().pixel(x, 6), normal.pixel(x, 6));
}

TEST_F(SkinEngineTest, ReleasingOverCloseHidesANonModalWindow)
{
    auto form = skinned(400, 300);
    form->show();
    TVistaOptik* skin = SkinOf(form.get());
    const QPoint inClose = skin->CloseRect().center();
    skin->CaptionMouseDown(Qt::LeftButton, inClose.x(), inClose.y());
    EXPECT_TRUE(skin->Pressed());
    // The press only arms the button. The window goes on the release, so that a user can still
    // change his mind by moving away.
    EXPECT_TRUE(form->isVisible());
    skin->CaptionMouseUp(Qt::LeftButton, inClose.x(), inClose.y());
    EXPECT_FALSE(skin->Pressed());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SkinEngineTest, ReleasingOverPinTogglesPinned)
{
    auto form = skinned(400, 300, 600, true);
    TVistaOptik* skin = SkinOf(form.get());
    EXPECT_FALSE(skin->Pinned());
    const QImage unpinned = skin->CaptionImage()->Picture().copy();
    const QPoint inPin = skin->PinRect().center();
    skin->CaptionMouseDown(Qt::LeftButton, inPin.x(), inPin.y());
    skin->CaptionMouseUp(Qt::LeftButton, inPin.x(), inPin.y());
    EXPECT_TRUE(skin->Pinned());
    EXPECT_TRUE(skin->HoverPin());
    // No press comes before this release, and it toggles all the same: the pin is switched by the
    // release alone.
    skin->CaptionMouseUp(Qt::LeftButton, inPin.x(), inPin.y());
    EXPECT_FALSE(skin->Pinned());
    // Releasing on the pin's edge is outside it.
    skin->CaptionMouseUp(Qt::LeftButton, skin->PinRect().x(), inPin.y());
    // The x is the cell's first column, 302, which the strict hit test leaves out, so the pin
    // state stays.
    EXPECT_FALSE(skin->Pinned());
}

TEST_F(SkinEngineTest, DraggingALayeredFormRunsTheMoveLoopTranslucent)
{
    auto form = skinned(400, 300, 390, false, true);
    form->move(100, 100);
    form->show();
    settle();
    TVistaOptik* skin = SkinOf(form.get());
    PlaceCursorPos(QPoint(150, 110));
    double opacityDuring = 0;
    // Queued before the press because CaptionMouseDown runs the move loop and returns only once
    // the drag is over. The loop delivers this call, which reads the opacity and then plays the
    // move and the release.
    QTimer::singleShot(0, form.get(), [&] {
        opacityDuring = form->windowOpacity();
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 10), QPointF(180, 150), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(80, 50), QPointF(180, 150), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // The release ends the move loop; without it CaptionMouseDown would not return.
        QCoreApplication::sendEvent(form.get(), &release);
    });
    skin->CaptionMouseDown(Qt::LeftButton, 200, 10);
    PlaceCursorPos(std::nullopt);
    EXPECT_NEAR(opacityDuring, 160.0 / 255.0, 0.01);
    // The form moves by the pointer's way: from (150, 110) to (180, 150) is (30, 40), added to
    // (100, 100). The press's own x of 200 plays no part beyond lying clear of the buttons.
    EXPECT_EQ(form->pos(), QPoint(130, 140));
    EXPECT_DOUBLE_EQ(form->windowOpacity(), 1.0);
}

// ---- activation ------------------------------------------------------------------

class DebugCapture
{
public:
    DebugCapture()
    {
        // The sink is global and holds this object's address, so the previous one is kept and put
        // back at the end. It is set in the body, when the mutex and the list already exist.
        m_previous = SetDebugOutputSink([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts.push_back(text);
        });
    }
    // Runs before the members are destroyed, so no text can reach a list that is gone. Nested
    // captures must end in reverse order.
    ~DebugCapture() { SetDebugOutputSink(m_previous); }
    std::vector<std::string> texts()
    {
        // Returns a copy made under the lock, so texts that arrive later do not change what the
        // caller holds.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    DebugOutputSink m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

TEST_F(SkinEngineTest, AnAutoCloseFormThatLostActivationCloses)
{
    DebugCapture debug;
    auto form = skinned(400, 300, 600, true);
    form->show();
    TVistaOptik* skin = SkinOf(form.get());
    // Showing the form starts exactly one timer. The assertion guards the index on the next line.
    ASSERT_EQ(skin->ActivationTimers().size(), 1u);
    TTimer* timer = skin->ActivationTimers()[0];
    EXPECT_EQ(timer->Interval(), 100u);
    // As a child of the form, the timer cannot outlive it.
    EXPECT_EQ(timer->parent(), form.get());

    // Active: it stays and its caption is drawn active.
    Screen->SetActiveForm(form.get());
    // The handler is called directly, so the test need not wait 100 ms. This turn also matters for
    // the next step: the check closes a form only after it has seen it active.
    timer->OnTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(skin->DrawnActive());

    TForm other;
    Screen->SetActiveForm(&other);
    timer->OnTimer();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(debug.texts(), std::vector<std::string>{"Closing Form, no active Form..."});
    // The closed form is no longer watched; the next show starts a timer again.
    EXPECT_TRUE(skin->ActivationTimers().empty());
}

TEST_F(SkinEngineTest, AnAutoCloseFormNeverActivatedStaysUntilItLosesActivation)
{
    DebugCapture debug;
    auto form = skinned(400, 300, 600, true);
    form->show();
    TVistaOptik* skin = SkinOf(form.get());
    TForm other;
    Screen->SetActiveForm(&other);
    // Several turns, because a form that is slow to become active must not be closed by a later
    // one either.
    for (int tick = 0; tick < 3; ++tick)
        skin->ActivationTimers()[0]->OnTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(debug.texts().empty());

    Screen->SetActiveForm(form.get());
    // This turn records the activation; the one after the switch to the other form then closes it.
    skin->ActivationTimers()[0]->OnTimer();
    Screen->SetActiveForm(&other);
    skin->ActivationTimers()[0]->OnTimer();
    EXPECT_FALSE(form->isVisible());

    // A new show starts over: it waits for activation again.
    form->show();
    ASSERT_FALSE(skin->ActivationTimers().empty());
    // The other form is still the active one. The form stays because its earlier activation does
    // not count for this show; back() takes the newest timer.
    skin->ActivationTimers().back()->OnTimer();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(SkinEngineTest, APinnedFormStaysWhenInactive)
{
    DebugCapture debug;
    auto form = skinned(400, 300, 600, true);
    form->show();
    TVistaOptik* skin = SkinOf(form.get());
    const QPoint inPin = skin->PinRect().center();
    skin->CaptionMouseUp(Qt::LeftButton, inPin.x(), inPin.y());
    ASSERT_TRUE(skin->Pinned());
    TForm other;
    Screen->SetActiveForm(&other);
    skin->ActivationTimers()[0]->OnTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(debug.texts().empty());
    // The timer goes on while the form is pinned, so the check can act again once the pin is
    // released.
    EXPECT_EQ(skin->ActivationTimers().size(), 1u);
}

TEST_F(SkinEngineTest, WhileMinimisedTheFormWaitsForTheRestore)
{
    DebugCapture debug;
    auto form = skinned(400, 300, 600, true);
    form->show();
    TVistaOptik* skin = SkinOf(form.get());
    Screen->SetActiveForm(form.get());
    // The form must be seen active first, or the later turn would leave it open for that reason
    // and the minimised state would prove nothing.
    skin->ActivationTimers()[0]->OnTimer();
    TForm other;
    Screen->SetActiveForm(&other);
    Application->SetMinimized(true);
    skin->ActivationTimers()[0]->OnTimer();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(skin->ActivationTimers().size(), 1u);
    settle();

    // Restored and still inactive: the new timer closes it.
    Application->SetMinimized(false);
    // The timer is looked up again instead of being kept in a variable, because the turn during
    // the minimised state may have replaced it.
    skin->ActivationTimers()[0]->OnTimer();
    EXPECT_FALSE(form->isVisible());
    // One text in all, so the turn during the minimised state reported no closing.
    EXPECT_EQ(debug.texts().size(), 1u);
}

TEST_F(SkinEngineTest, MinimizeCountsUntilAWindowIsRestored)
{
    TForm form;
    form.resize(100, 100);
    form.show();
    settle();
    Application->Minimize();
    EXPECT_TRUE(form.isMinimized());
    EXPECT_TRUE(Application->Minimized());
    // Nothing here calls SetMinimized: restoring a window is enough to clear the flag.
    form.showNormal();
    EXPECT_FALSE(Application->Minimized());
}

// ---- size and region ---------------------------------------------------------------

TEST_F(SkinEngineTest, CanResizeBoundsBorderedFormsAndRemembersPerForm)
{
    // Made without the frameless hint, so these two forms have a border and the limit applies.
    TForm first;
    new TVistaOptik(&first, 390, false, false, false, false, false, 0, 0);
    TForm second;
    new TVistaOptik(&second, 390, false, false, false, false, false, 0, 0);
    EXPECT_EQ(first.maximumSize(), QSize(1400, 1600));

    first.SetSize(2000, 2000);
    // Both sides are cut to the limit. This is also the size that the form now remembers as
    // accepted last.
    EXPECT_EQ(first.size(), QSize(1400, 1600));

    int32_t w = 0;
    int32_t h = 300;
    bool accept = true;
    first.OnCanResize(w, h, accept);
    EXPECT_FALSE(accept);

    // The size accepted last for this form is refused again...
    w = 1400;
    h = 1600;
    // The handler reports through this reference, so it is set to true again before each call; an
    // earlier refusal would otherwise carry over.
    accept = true;
    first.OnCanResize(w, h, accept);
    EXPECT_FALSE(accept);
    // ...but another form may take it.
    accept = true;
    // The remembered size belongs to one form. A value shared by all would refuse 1400 by 1600
    // here as well.
    second.OnCanResize(w, h, accept);
    EXPECT_TRUE(accept);

    // Borderless forms are not bounded.
    auto borderless = skinned(400, 300);
    borderless->SetSize(2000, 1800);
    EXPECT_EQ(borderless->size(), QSize(2000, 1800));
}

TEST_F(SkinEngineTest, TheTopCornersAreCurved)
{
    auto form = skinned(400, 300);
    const QRegion mask = form->mask();
    // The upper corners are cut alike: (398, 1) mirrors (1, 1) on a form whose last column is 399.
    // The lower corners stay square, down to the last row, 299.
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(398, 1)));
    EXPECT_TRUE(mask.contains(QPoint(5, 5)));
    EXPECT_TRUE(mask.contains(QPoint(0, 299)));
    EXPECT_TRUE(mask.contains(QPoint(399, 299)));

    // Every resize lays the region on again.
    form->show();
    // The form is shown first, since Qt holds back the resize event of a hidden widget until it is
    // shown.
    form->resize(500, 200);
    settle();
    EXPECT_FALSE(form->mask().contains(QPoint(498, 1)));
    // This point lies outside the old region, which ended at column 399, so it shows that the mask
    // was made anew for the larger width.
    EXPECT_TRUE(form->mask().contains(QPoint(499, 199)));
    EXPECT_EQ(SkinOf(form.get())->CaptionImage()->width(), 500);
}

TEST_F(SkinEngineTest, TheFormsOwnEventsRunFirst)
{
    auto form = std::make_unique<TForm>();
    std::vector<std::string> calls;
    // The handlers are set before the skin is made, because it takes over the form's events in its
    // constructor and has to pass on the ones it finds.
    form->OnShow = [&] { calls.push_back("show"); };
    form->OnResize = [&] { calls.push_back("resize"); };
    form->OnPaint = [&](QPainter&) { calls.push_back("own paint"); };
    auto* skin = new TVistaOptik(form.get(), 390, false, false, false, false, false, 0, 0);
    form->resize(300, 200);
    form->show();
    // A form just shown is drawn as not active; the activation check, which
    // runs every 100 ms from then on, draws it active once it is (read here,
    // before any of its turns: a loaded machine lets one pass in the wait).
    EXPECT_FALSE(skin->DrawnActive());
    // An assertion, because the missing own paint proves something only once the form has really
    // been painted.
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "show"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "resize"), calls.end());
    // The skin's painter replaced the form's own: the form is on the screen,
    // painted, and its own painter was never called.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "own paint"), calls.end());
    EXPECT_EQ(SkinOf(form.get()), skin);
}

} // namespace

namespace {

// One row of the parameter table; the name becomes part of the test's name.
struct SkinAlphaCase
{
    const char* name;
    QImage::Format format;
};

class SkinBitmapAlpha : public testing::TestWithParam<SkinAlphaCase>
{
};

// Any picture becomes ARGB32 with its colours kept and the alpha byte 1;
// a copy that shared its pixels keeps its own.
TEST_P(SkinBitmapAlpha, KeepsTheColoursAndSetsAlphaOneWithoutTouchingCopies)
{
    // Seven pixels of three bytes make 21, which QImage pads to 24, so the RGB888 case also has
    // rows with unused bytes at the end. The factors keep each channel below 256: at most 6 * 36 =
    // 216, 4 * 60 = 240 and 10 * 20 = 200.
    QImage original(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            original.setPixel(x, y, qRgb(x * 36, y * 60, (x + y) * 20));
    const QImage source = original.convertToFormat(GetParam().format);
    QImage picture = source;   // shares the pixels with source
    SetSkinBitmapAlpha(picture);
    // An assertion, because the loop below reads the rows as 32-bit pixels, which would be wrong
    // for another format.
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb raw = reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x];
            // At (1, 1) the colour is (36, 60, 40), so 0xFF243C28 in the source must be stored as
            // 0x01243C28.
            EXPECT_EQ(raw, (source.pixel(x, y) & 0x00FFFFFFu) | 0x01000000u) << x << "," << y;
            // Writing through the shared pixels would show here as alpha 1. The ARGB32 case is the
            // telling one, as the other two formats store no alpha and report 255 regardless.
            EXPECT_EQ(qAlpha(source.pixel(x, y)), 255);
        }
    }
    EXPECT_EQ(source.format(), GetParam().format);
}

// ARGB32 already has the target format, RGB32 has the same pixel size, and RGB888 must be widened
// from three bytes to four.
INSTANTIATE_TEST_SUITE_P(Formats, SkinBitmapAlpha,
                         testing::Values(SkinAlphaCase{"RGB32", QImage::Format_RGB32},
                                         SkinAlphaCase{"ARGB32", QImage::Format_ARGB32},
                                         SkinAlphaCase{"RGB888", QImage::Format_RGB888}),
                         [](const testing::TestParamInfo<SkinAlphaCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must differ from one another.
                             return std::string(info.param.name);
                         });

} // namespace
