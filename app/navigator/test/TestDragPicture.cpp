// The picture of a dragged tree item.

#include "NavigationWindowSupport.h"

#include "GdiDrawing.h"

#include <QPainter>

using navtest::Keep;
using navtest::LinesMatch;
using navtest::NavigationWindowTest;

namespace {

// Draws a tree item's drag picture into an image and checks it by single pixels and by comparing
// text lines against an expected image. The fixture builds a patient with one study; series and
// report tests hang their item under that study. Draw supplies the actual picture and Plain the
// bare background. Each expected line gives x, y, text, font size and weight, so a layout change
// in DrawDragPicture has to be repeated in these numbers.
class DragPicture : public NavigationWindowTest
{
protected:
    DragPicture()
    {
        patient = Add(nullptr, 'P');
        study = Add(patient, 'S');
    }
    QImage Draw(TElTreeItem* item, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // Magenta is none of the expected colours, so a spot that DrawDragPicture leaves unpainted
        // cannot pass for background.
        image.fill(Qt::magenta);
        form->DrawDragPicture(image, item, window->ElTree1);
        return image;
    }
    static QImage Plain(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(75, 147, 167));
        return image;
    }

    // The lines beside the icon start at x 63, five pixels right of this width of 58.
    Keep<int32_t> w{NaviIconWidth, 58};
    Keep<int32_t> h{NaviIconHeight, 58};
    TElTreeItem* patient = nullptr;
    TElTreeItem* study = nullptr;
};

TEST_F(DragPicture, SeriesLinesFollowTheThumbnail)
{
    TElTreeItem* item = Add(study, 's');
    Data(item)->SetSeriesNumber("3");
    Data(item)->SetServerName("DATA2");
    Data(item)->SetSeriesDescription("Thorax");
    auto thumbnail = std::make_unique<QImage>(58, 58, QImage::Format_RGB32);
    thumbnail->fill(QColor(0, 250, 0));
    // The style takes ownership of the thumbnail; the pointer is empty afterwards.
    item->Styles(0)->SetPicture(std::move(thumbnail));
    const QImage picture = Draw(item, 300, 60);
    EXPECT_EQ(picture.pixel(20, 20), qRgb(0, 250, 0));
    EXPECT_TRUE(LinesMatch(picture, Plain(300, 60),
                           {{63, 4, "Serie #3         [DATA2]", 12, 0},
                            {63, 21, form->GetSeriesCaption(Data(item)), 12, 0},
                            {63, 38, "0  Bilder", 12, 0}}));
    // The frame leaves the last column and row out.
    EXPECT_EQ(picture.pixel(298, 30), qRgb(255, 255, 255));
    // Columns run from 0 to 299; the right edge of the frame is at 298, so 299 still shows the
    // background.
    EXPECT_EQ(picture.pixel(299, 30), qRgb(75, 147, 167));
}

TEST_F(DragPicture, SeriesWithoutPictureStillHasBackgroundTextsAndFrame)
{
    TElTreeItem* item = Add(study, 's');
    Data(item)->SetSeriesNumber("7");
    Data(item)->SetImageTotal(1);
    const QImage picture = Draw(item, 300, 60);
    EXPECT_EQ(picture.pixel(20, 20), qRgb(75, 147, 167));
    EXPECT_EQ(picture.pixel(0, 30), qRgb(255, 255, 255));
    EXPECT_TRUE(LinesMatch(picture, Plain(300, 60), {{63, 4, "Serie #7", 12, 0}, {63, 38, "1 Bild", 12, 0}}));
}

TEST_F(DragPicture, ReportShowsDateAndFormat)
{
    TElTreeItem* item = Add(study, 'r');
    Data(item)->SetReportDate("02.03.2020");
    Data(item)->SetReportFormat("PDF");
    EXPECT_TRUE(LinesMatch(Draw(item, 300, 60), Plain(300, 60),
                           {{63, 10, "Befund vom 02.03.2020", 12, 0}, {63, 10 + 24, "Format: PDF", 12, 0}}));
}

TEST_F(DragPicture, StudyShowsModalityThenTheDateLine)
{
    Data(study)->SetModality("CT");
    Data(study)->SetStudyDate("01.03.2020");
    Data(study)->SetStudyTime("10:15:00");
    Data(study)->SetStudyDescription("Kopf");
    // MulDiv rounds to nearest: 14 gives 19 and 12 gives 16. With height 41, top is (9 / 3) * 2 -
    // 1 = 5, the second line starts at 21, and "CT" starts at 22 / 2 - 1 = 10.
    const int big = MulDiv(14, 96, 72);
    const int small = MulDiv(12, 96, 72);
    const int top = ((41 - 2 * small) / 3) * 2 - 1;
    const QImage picture = Draw(study, 300, 41);
    EXPECT_TRUE(LinesMatch(picture, Plain(300, 41),
                           {{5, (41 - big) / 2 - 1, "CT", 14, 700},
                            {46, top, " vom 01.03.2020 10:15:00", 12, 700},
                            {46, top + small, " Kopf", 12, 700}}));
    EXPECT_EQ(picture.pixel(0, 20), qRgb(200, 200, 200));
}

TEST_F(DragPicture, PatientShowsItsCaptionAtTheOrigin)
{
    const QImage picture = Draw(patient, 200, 30);
    QImage framed = Plain(200, 30);
    {
        // The caption at the origin overlaps the frame, so the expected image needs the frame too.
        // The inner block ends the painter before the image is compared.
        QPainter painter(&framed);
        painter.setPen(QColor(200, 200, 200));
        painter.drawRect(0, 0, 198, 28);
    }
    EXPECT_TRUE(LinesMatch(picture, framed, {{0, 0, "DOE^JOHN", 14, 700}}));
}

} // namespace
