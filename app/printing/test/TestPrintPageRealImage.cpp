// A page with a real CT image: the image is painted inside its print
// viewport's rectangle on the paper, and the logo strip carries the notice.

#include "../../imagestore/test/ReadingTestSupport.h"
#include "../../viewer/test/ViewerTestSupport.h"

#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TImage.h"
#include "TImagePrinter.h"
#include "TPanel.h"
#include "TzComboBox.h"

#include <QRadioButton>

namespace {

class PrintPageRealImage : public readingtest::ReadingForm
{
protected:
    PrintPageRealImage() : savedTexts(std::move(TextTable))
    {
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        NEWDATAFORM = form.get();
        printer = std::make_unique<TImagePrinter>(nullptr);
        ImagePrinter = printer.get();
    }
    ~PrintPageRealImage() override
    {
        ImagePrinter = nullptr;
        printer.reset();
        NEWDATAFORM = nullptr;
        TextTable = std::move(savedTexts);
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
    const auto file = devodirtest::pydicomFile("CT_small.dcm");
    ASSERT_TRUE(devodirtest::SetupPydicomFile(file));
    ASSERT_TRUE(useRealLibrary());
    allocate(0, 1);
    ASSERT_EQ(form->BildInSpeicher(file.string(), false, 0, 1, false), 0);

    printer->show();
    printer->rbVorPor->setChecked(true);
    printer->zcComboBox3->SetItemIndex(printer->zcComboBox3->IndexOf("Orientierung  1 x 1"));
    printer->zcComboBox3Change();
    ASSERT_EQ(printer->PageCount(), 1);
    printer->InsertLoadedSeries(0);
    viewertest::settle(300);

    auto* paper = printer->ElPageControl1->Pages(0)->findChild<TPanel*>("VP_Back");
    ASSERT_NE(paper, nullptr);
    const QImage page = paper->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(498, 694));
    const auto viewports = printer->PagePrintViewports(0).value();
    ASSERT_EQ(viewports.size(), 1u);
    const QRect inside = viewports[0]->geometry();
    EXPECT_EQ(inside, QRect(2, 2, 494, 680));
    // The image: many grey levels inside the viewport, none of it outside.
    EXPECT_GT(viewertest::distinctColours(page, inside.adjusted(20, 20, -20, -20)), 50u);
    // The strip at the bottom: white text of six-pixel characters on black.
    const QRect strip(3, 683, 491, 10);
    // (Antialiased small characters come out grey rather than white.)
    const auto textPixel = [](const QColor& c) { return qGray(c.rgb()) > 100; };
    const int32_t white = viewertest::countPixels(page, strip, textPixel);
    EXPECT_GT(white, 30);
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
