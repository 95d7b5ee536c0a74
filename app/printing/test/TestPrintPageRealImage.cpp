// A page with a real CT image: the image is painted inside its print
// viewport's rectangle on the paper, and the logo strip carries the notice.

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TImage.h"
#include "TImagePrinter.h"
#include "TPanel.h"
#include "TzComboBox.h"

#include <QGuiApplication>
#include <QRadioButton>

#include <cstdlib>

namespace {

// Each test gets its own text table and print window, reached by the program through the globals
// TextTable, NEWDATAFORM and ImagePrinter. A test first calls showPortraitSingleGrid, then puts
// slot 0 on the page with InsertLoadedSeries and waits with WaitUntilOnScreen before it reads
// pixels. The destructor gives the globals back.
class PrintPageRealImage : public readingtest::ReadingForm
{
protected:
    PrintPageRealImage() : savedTexts(std::move(TextTable))
    {
        // The print settings below are members declared ahead of savedTexts, so they already hold
        // when the window is built here.
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        NEWDATAFORM = form.get();
        printer = std::make_unique<TImagePrinter>(nullptr);
        ImagePrinter = printer.get();
    }
    ~PrintPageRealImage() override
    {
        // The global is cleared before the window dies, so code run during its destruction can't
        // reach it through ImagePrinter. The form and the text table are still in place at that
        // moment and are taken away afterwards.
        ImagePrinter = nullptr;
        printer.reset();
        NEWDATAFORM = nullptr;
        TextTable = std::move(savedTexts);
    }

    // CT_small in slot 0 and the shown window with one 1 x 1 grid page on
    // portrait paper.
    void showPortraitSingleGrid()
    {
        // A failing ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without an image.
        const auto file = devodirtest::pydicomFile("CT_small.dcm");
        ASSERT_TRUE(devodirtest::SetupPydicomFile(file));
        ASSERT_TRUE(useRealLibrary());
        allocate(0, 1);
        ASSERT_EQ(form->Loader->BildInSpeicher(file.string(), false, 0, 1, false), 0);
        printer->show();
        printer->rbVorPor->setChecked(true);
        // The entry is found by its whole text, with two spaces before the first digit.
        printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  1 x 1"));
        printer->zcComboBox3Change();
    }

    viewertest::ScopedGlobal<bool> logo{PrintLogo, true};
    viewertest::ScopedGlobal<bool> shortSide{PrintLogoShortSide, true};
    viewertest::ScopedGlobal<bool> number{PrintSideNumber, true};
    viewertest::ScopedGlobal<TQVString> practice{PrintLogoText, TQVString()};
    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TImagePrinter> printer;
};

} // namespace

TEST_F(PrintPageRealImage, TheImageLiesInsideItsViewportAndTheStripCarriesTheNotice)
{
    ASSERT_NO_FATAL_FAILURE(showPortraitSingleGrid());
    ASSERT_EQ(printer->PageCount(), 1);
    printer->InsertLoadedSeries(0);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    auto* paper = printer->ElPageControl1->Pages(0)->findChild<TPanel*>("VP_Back");
    ASSERT_NE(paper, nullptr);
    const QImage page = paper->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grab is measured in device pixels, so this size and the rectangles below assume a pixel
    // ratio of 1.
    ASSERT_EQ(page.size(), QSize(498, 694));
    const auto viewports = printer->PagePrintViewports(0).value();
    ASSERT_EQ(viewports.size(), 1u);
    const QRect inside = viewports[0]->geometry();
    // The viewport covers rows 2 to 681 and the strip starts at row 683. Without a strip the
    // viewport would be 690 high; the strip costs it 10.
    EXPECT_EQ(inside, QRect(2, 2, 494, 680));
    // The image: many grey levels inside the viewport, none of it outside.
    EXPECT_GT(viewertest::distinctColours(page, inside.adjusted(20, 20, -20, -20)), 50u);
    // The strip at the bottom: white text of six-pixel characters on black.
    const QRect strip(3, 683, 491, 10);
    // (Antialiased small characters come out grey rather than white.)
    const auto textPixel = [](const QColor& c) { return qGray(c.rgb()) > 100; };
    const int32_t white = viewertest::countPixels(page, strip, textPixel);
    EXPECT_GT(white, 30);
    // Both limits start at the opposite end, so the first text pixel sets both. With no text pixel
    // the height below would come out as 683 - 692 + 1 = -8 and pass, which is why the pixel count
    // is checked as well.
    int32_t top = strip.bottom();
    int32_t bottom = strip.top();
    for (int32_t y = strip.top(); y <= strip.bottom(); ++y)
        for (int32_t x = strip.left(); x <= strip.right(); ++x)
            if (textPixel(page.pixelColor(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LE(bottom - top + 1, 8);
    printer->hide();
}

TEST_F(PrintPageRealImage, APageChosenAgainShowsItsImageAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(showPortraitSingleGrid());
    printer->InsertLoadedSeries(0);
    printer->addSymPage();
    ASSERT_EQ(printer->PageCount(), 2);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());

    // Away to the second page and back to the first, as the user does with
    // the tabs; nothing else repaints the viewport.
    const auto tileOfFirstPage = [this] {
        TFORM_MAIN* viewport = printer->PagePrintViewports(0).value().at(0);
        TImage* tile = viewport->FindTile(1);
        // A missing tile becomes a null image, which the ASSERT after the page change reports
        // instead of a crash here.
        return tile != nullptr ? tile->Picture().convertToFormat(QImage::Format_RGB32) : QImage();
    };
    printer->SetActivePageIndex(1);
    printer->SetActivePageIndex(0);
    // There is no wait between the page change and this read: a picture that came only with a
    // later turn of the event loop would fail.
    const QImage shown = tileOfFirstPage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(viewertest::distinctColours(shown, shown.rect().adjusted(20, 20, -20, -20)), 50u);
    printer->hide();
}

namespace {

constexpr const char* PrintShotVariable = "DEVODIR_PRINT_WINDOW_SHOT";
const QPoint PrintShotPlace(10, 10);

} // namespace

// The DISABLED_ prefix keeps this out of a normal run. PrintWindowShot starts it as a child
// process and passes the picture's path in the environment variable.
TEST_F(PrintPageRealImage, DISABLED_ShotChildTwoPagesWithAGridOfTwoImages)
{
    const char* out = std::getenv(PrintShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of PrintWindowShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    uitest::ProgramSkin skin;
    // The shipped font size of the skinned forms (the skin sets it on the
    // controls made before it).
    viewertest::ScopedGlobal<int32_t> fontSize(DefaultFontSize, 10);
    // The fixture's window was made before the skin and the font size were set, so a new one
    // replaces it. The assignment destroys the old window, and ImagePrinter must follow at once.
    printer = std::make_unique<TImagePrinter>(nullptr);
    ImagePrinter = printer.get();
    ASSERT_TRUE(useRealLibrary());
    allocate(0, 1);
    allocate(2, 1);
    ASSERT_EQ(form->Loader->BildInSpeicher(devodirtest::pydicomFile("CT_small.dcm").string(), false, 0, 1, false), 0);
    ASSERT_EQ(form->Loader->BildInSpeicher(devodirtest::pydicomFile("MR_small.dcm").string(), false, 2, 1, false), 0);

    printer->move(PrintShotPlace);
    printer->show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    printer->rbVorPor->setChecked(true);
    printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  2 x 2"));
    printer->zcComboBox3Change();
    printer->InsertLoadedSeries(0);
    printer->InsertLoadedSeries(2);
    printer->addSymPage();
    printer->SetActivePageIndex(0);
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    // move() places the frame's corner, so this place with the frame's size covers the window
    // including its decoration.
    ASSERT_TRUE(viewertest::saveScreenArea(QRect(PrintShotPlace, printer->frameGeometry().size()), out));
}

TEST(PrintWindowShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("MR_small.dcm")));
    // The window of 1081 x 784 placed at (10, 10) reaches to 1091 x 794, which this screen size
    // holds.
    const viewertest::ShotRun run = viewertest::runShotChild(
        PrintShotVariable, "print-window.png", "PrintPageRealImage.DISABLED_ShotChild*", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    // These are lower limits because a window frame may add to the picture.
    EXPECT_GE(picture.width(), 1081);
    EXPECT_GE(picture.height(), 784);
}
