// The picture of a tree item while it is dragged out of a study tree: the
// row's thumbnail and texts, white on the highlight colour in a frame.

#include "NavigationDragPicture.h"

#include "LayoutMetrics.h"
#include "NavigationRowPainter.h"
#include "QVIconImporter.h"
#include "SettingsGlobals.h"
#include "StudyItemViews.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNavigationForm.h"

namespace {

const QColor DragSkinHighlight(SkinHighlightRed, SkinHighlightGreen, SkinHighlightBlue);
const QColor GreyPen(200, 200, 200);

} // namespace

// The blocks are tested one after another and do not exclude each other. Each fills the whole
// image first, so for an item that matches two blocks the later one covers the earlier.
void DrawTreeItemDragPicture(QImage& image, TElTreeItem* item)
{
    if (image.isNull() || item == nullptr)
        return;
    auto* data = static_cast<TItemData*>(item->Data);
    const int32_t w = image.width();
    const int32_t h = image.height();
    const int32_t bigPoints = DefaultFontSize + TreeBigFontSizeDiff;
    const int32_t smallPoints = DefaultFontSize + TreeSmallFontSizeDiff;
    NavigationRowPainter picture(image);
    picture.SetTextColor(Qt::white);

    // Block 1: items with a cell style (series and reports).
    if (TElCellStyle* style = item->Styles(0)) {
        picture.SetFont(picture.MakeFont(smallPoints, 0));
        picture.Fill(0, 0, w, h, DragSkinHighlight);
        if (QImage* thumbnail = style->Picture()) {
            QVIconImporter::FitBitmap(*thumbnail, NaviIconWidth, NaviIconHeight);
            // The copy has exactly the icon size, so a smaller thumbnail is padded and a larger
            // one cut, and the texts at x stay clear of it.
            picture.DrawImage(0, 0, thumbnail->copy(0, 0, NaviIconWidth, NaviIconHeight));
        }
        const int32_t x = NaviIconWidth + 5;
        if (studytree::IsSeriesItem(data)) {
            // Three text lines share the icon's height. With a height of 60, s is 18 and the lines
            // start at 4, 22 and 40.
            const int32_t s = NaviIconHeight / 3 - 2;
            TQVString first = "Serie #" + studytree::GetSeriesNumber(data);
            if (data != nullptr && !data->GetServerName().empty())
                first += "         [" + data->GetServerName() + "]";
            picture.TextOut(x, 4, first);
            picture.TextOut(x, 4 + s, studytree::GetSeriesCaption(data));
            const int32_t count = studytree::GetItemImageCount(data);
            picture.TextOut(x, 4 + 2 * s, count == 1 ? TQVString("1 Bild") : std::to_string(count) + "  Bilder");
        } else if (studytree::IsReportItem(data)) {
            // Two lines here: a height of 60 gives s = 25, so they start at 10 and 35.
            const int32_t s = NaviIconHeight / 2 - 5;
            picture.TextOut(x, 10, "Befund vom " + studytree::GetReportDate(data));
            picture.TextOut(x, 10 + s, "Format: " + studytree::GetReportFormat(data));
        }
        picture.Frame(0, 0, w - 1, h - 1, Qt::white);
    }

    // Block 2: a study.
    if (studytree::IsStudyItem(data)) {
        const int32_t rowHeight = NaviSeriesRowHeight;
        int32_t big = 0;
        int32_t small = 0;
        // MakeFont reports the font's height in big, which centres the text: a row of 40 and a
        // height of 20 give a top of 9.
        picture.SetFont(picture.MakeFont(bigPoints, 700, &big));
        picture.Fill(0, 0, w, h, DragSkinHighlight);
        picture.TextOut(5, (rowHeight - big) / 2 - 1, studytree::GetModality(data));
        picture.SetFont(picture.MakeFont(smallPoints, 700, &small));
        // Two lines with the spare height split in three, two parts of it above them. A row of 40
        // and a font height of 14 give (12 / 3) * 2 - 1 = 7, and the second line starts at 21.
        const int32_t top = ((rowHeight - 2 * small) / 3) * 2 - 1;
        // The texts start one row height in, which leaves a square on the left for the modality.
        picture.TextOut(rowHeight + 5, top,
                        " vom " + studytree::GetStudyDate(data) + " " + studytree::GetStudyTime(data));
        picture.TextOut(rowHeight + 5, top + small, " " + studytree::GetStudyDescriptionText(data));
        picture.Frame(0, 0, w - 1, h - 1, GreyPen);
    }

    // Block 3: a patient.
    if (studytree::IsPatientItem(data)) {
        picture.Fill(0, 0, w, h, DragSkinHighlight);
        picture.SetFont(picture.MakeFont(bigPoints, 700));
        // The patient's caption is the tree item's own text, not one built from the data record.
        picture.TextOut(0, 0, item->Text());
        picture.Frame(0, 0, w - 1, h - 1, GreyPen);
    }
}
