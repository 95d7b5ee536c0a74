#include "SkinCalls.h"

#include "SkinPictures.h"
#include "TElTree.h"
#include "TForm.h"
#include "TPanel.h"
#include "TVistaOptik.h"

QImage* SkinBackgroundPicture()
{
    return &SkinPictures().Aurora;
}

TVistaOptik* SkinToolForm(QWidget* widget, const std::vector<TElTree*>& trees, const std::vector<TPanel*>& panels)
{
    auto* form = dynamic_cast<TForm*>(widget);
    if (form == nullptr)
        return nullptr;
    auto* skin = new TVistaOptik(form, 600, true, false, false, false, false, 0, 0);
    form->setWindowFlag(Qt::FramelessWindowHint, true);
    skin->CreateResizeBorders();
    // The backgrounds are cut to the controls' sizes: the controls take
    // their places inside caption and borders first.
    form->AlignControls();
    for (TElTree* tree : trees)
        skin->ThemeTree(tree, false);
    for (TPanel* panel : panels)
        skin->ThemePanel(panel, true);
    return skin;
}

void SetSkinBitmapAlpha(QImage& bitmap)
{
    if (bitmap.isNull())
        return;
    // Not premultiplied: the colour bytes stay as they are, the blend reads
    // them raw with the alpha byte 1.
    // A 24-bit picture (every skin file) holds the same bytes as ARGB32 with
    // an alpha the loop below replaces: it is taken as it is, not copied.
    if (bitmap.format() == QImage::Format_RGB32)
        bitmap.reinterpretAsFormat(QImage::Format_ARGB32);
    else if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (bitmap.isNull())
        return;
    // Every start passes the skin's pictures through here: one pass over
    // the rows with the sizes read once, which the compiler vectorises.
    const int width = bitmap.width();
    const int height = bitmap.height();
    const qsizetype stride = bitmap.bytesPerLine();
    uchar* bits = bitmap.bits();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = 0; x < width; ++x)
            line[x] = (line[x] & 0x00FFFFFFu) | 0x01000000u;
    }
}
