#pragma once
// The program's glyphs: buttons and icons take their pictures from the
// program's bitmap resources, addressed by an icon number, and show them at
// sizes chosen at run time. The importer loads such a picture and scales it
// to the size asked for without distorting it, padding with black. A missing
// resource never fails: the substitute resource, or a recognisable
// placeholder (black with blue corners), comes back instead.
//
// Bitmaps are 32-bit QImages (Format_RGB32). GUI thread only.

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class QVIconImporter
{
public:
    QVIconImporter();
    virtual ~QVIconImporter();

    QVIconImporter(const QVIconImporter&) = delete;
    QVIconImporter& operator=(const QVIconImporter&) = delete;

    // The resource of icon number id is id + 2 (taken as a 16-bit number).
    static constexpr int32_t ResourceOffset = 2;
    // The substitute for a missing icon.
    static constexpr int32_t MissingIconResource = 1402;

    // A new bitmap of icon number id: resource id + 2, else (for an id that is
    // not 0) resource 1402; with `fit` fitted into width x height. When no
    // resource loads: the placeholder of width x height. Heights and widths
    // below 1 count as 1. Never null; the caller owns the bitmap.
    std::unique_ptr<QImage> LoadGlyph(int32_t id, int32_t height, int32_t width, bool fit);

    // Changes the bitmap in place to exactly width x height: the picture
    // fitted with its aspect kept (a square picture fills the whole target),
    // centred, black bars at the sides; enlarging goes through an integer
    // pixel copy before the smooth reduction.
    static void FitBitmap(QImage& bitmap, int32_t width, int32_t height);

    // The placeholder: black, the no-thumbnail glyph of the navigation window
    // stretched over it when that window exists, the four corner pixels blue.
    QImage MakePlaceholder(int32_t width, int32_t height);

    // The bitmap resource of a number, a null image when the program has none
    // (the program's own resources by default).
    std::function<QImage(int32_t resourceId)> LoadResource;
    // The glyph of the navigation window's no-thumbnail button, a null image
    // while the navigation window does not exist.
    std::function<QImage()> NoThumbGlyph;
};

// The one importer of the process; the controller form makes it.
extern std::unique_ptr<QVIconImporter> IconImporter;
// The navigation window's no-thumbnail glyph, which NoThumbGlyph asks for
// unless replaced; empty: a null image, as while that window does not exist.
extern std::function<QImage()> NavigationNoThumbGlyphCall;
