// Glyph loading: the program's bitmap resources, their fallbacks and the
// placeholder, and the fitting of a picture into a size.

#include "GlyphResources.h"
#include "GlyphStretch.h"
#include "QVIconImporter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the way from an icon number to the picture drawn for it, then the pieces used on that
// way. An importer adds two to the icon number, loads that bitmap resource and, where asked, fits
// it into the wanted size; a missing resource leads to a substitute and at last to a drawn
// placeholder. The importer's loader and glyph source are replaceable functions, which the tests
// swap to force each of these steps. The resource tables are checked against their own PNG
// streams, also while they are decoded ahead. Expected pictures are mostly plain black, white or
// blue, so a few pixels or a bounding rectangle decide.
const QRgb Black = qRgb(0, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb White = qRgb(255, 255, 255);

// The colours compare directly with pixel(): qRgb sets alpha to 255, and a Format_RGB32 picture
// answers alpha 255 as well.
QImage Filled(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The smallest rectangle holding every pixel that is not black.
QRect PictureRect(const QImage& picture)
{
    // Starts as a null rectangle, which a union ignores, so a picture that is black throughout
    // answers a null QRect.
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != Black)
                box |= QRect(x, y, 1, 1);
    return box;
}

// QRect's right() and bottom() are inclusive, hence the <= in the loops. An empty rectangle has
// nothing to compare and answers true, so callers check the size separately.
bool AllPixels(const QImage& picture, const QRect& rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (picture.pixel(x, y) != colour)
                return false;
    return true;
}

struct FitCase
{
    const char* name;
    QSize source;
    QSize target;
    QRect picture; // where the white source lands; black elsewhere
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitBitmapTable : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitBitmapTable, KeepsTheAspectOnBlack)
{
    const FitCase& c = GetParam();
    QImage bitmap = Filled(c.source.width(), c.source.height(), White);
    QVIconImporter::FitBitmap(bitmap, c.target.width(), c.target.height());
    // Fatal, because the pixel checks below would read outside a picture of another size.
    ASSERT_EQ(bitmap.size(), c.target);
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    // The bounding rectangle shows that all outside it is black, but it would accept black holes
    // within; the next check rules those out.
    EXPECT_EQ(PictureRect(bitmap), c.picture);
    EXPECT_TRUE(AllPixels(bitmap, c.picture, White));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitBitmapTable,
    ::testing::Values(
        // y = trunc(|50 - 0.5 x 50| x 0.5) = trunc(12.5) = 12; 50 - 24 = 26 high.
        FitCase{"WideIntoSquare", {100, 50}, {50, 50}, {0, 12, 50, 26}},
        FitCase{"TallIntoSquare", {50, 100}, {50, 50}, {12, 0, 26, 50}},
        // A square source fills the whole target, whatever its shape.
        FitCase{"SquareFillsEverything", {20, 20}, {60, 40}, {0, 0, 60, 40}},
        // Enlarged by k = 8 to 128 x 64, then reduced into 64 x 32 at y = 16.
        FitCase{"EnlargedThenReduced", {16, 8}, {64, 64}, {0, 16, 64, 32}},
        FitCase{"SameSizeStaysAsItIs", {30, 20}, {30, 20}, {0, 0, 30, 20}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(FitBitmap, EnlargesByRepeatingPixelsBeforeTheSmoothReduction)
{
    // Alternating white and black columns: repeated 8 times and halved, each
    // source column becomes 4 pure columns; a direct smooth enlargement would
    // blend them.
    QImage bitmap = Filled(16, 8, Black);
    for (int x = 0; x < 16; x += 2)
        for (int y = 0; y < 8; ++y)
            bitmap.setPixel(x, y, White);
    QVIconImporter::FitBitmap(bitmap, 64, 64);
    // The picture lands 64 x 32 at y = 16, so row 30 lies inside its rows 16 to 47. Source column
    // 3 covers target columns 12 to 15, and the two inner ones, 13 and 14, are read and must be
    // black.
    for (int column = 0; column < 16; ++column) {
        const QRgb expected = column % 2 == 0 ? White : Black;
        EXPECT_EQ(bitmap.pixel(4 * column + 1, 30), expected) << column;
        EXPECT_EQ(bitmap.pixel(4 * column + 2, 30), expected) << column;
    }
}

TEST(FitBitmap, AnEmptyPictureBecomesBlack)
{
    QImage bitmap;
    QVIconImporter::FitBitmap(bitmap, 12, 7);
    EXPECT_EQ(bitmap.size(), QSize(12, 7));
    EXPECT_TRUE(AllPixels(bitmap, bitmap.rect(), Black));
}

TEST(FitBitmap, BadTargetSizesDoNotCrash)
{
    QImage bitmap = Filled(10, 10, White);
    // Both the zero and the negative length are raised to 1.
    QVIconImporter::FitBitmap(bitmap, 0, -5);
    EXPECT_EQ(bitmap.size(), QSize(1, 1));
}

class IconImporterTest : public ::testing::Test
{
protected:
    // An empty glyph replaces the default source, so placeholders in these tests don't depend on
    // the navigation window's hook.
    IconImporterTest() { importer.NoThumbGlyph = [] { return QImage(); }; }
    QVIconImporter importer;
};

TEST_F(IconImporterTest, LoadsTheResourceOfTheIconNumberPlusTwoFitted)
{
    const QImage resource = LoadBitmapResource(372);
    ASSERT_FALSE(resource.isNull());
    const auto glyph = importer.LoadGlyph(370, 50, 50, true);
    ASSERT_NE(glyph, nullptr);
    QImage expected = resource;
    // The expectation uses FitBitmap itself, so this shows that fitting is applied; its geometry
    // is checked by the table above.
    QVIconImporter::FitBitmap(expected, 50, 50);
    EXPECT_EQ(*glyph, expected);
}

TEST_F(IconImporterTest, WithoutFitTheResourceKeepsItsSize)
{
    // Without fitting, the 10 x 10 asked for has no effect on the result.
    const auto glyph = importer.LoadGlyph(370, 10, 10, false);
    EXPECT_EQ(*glyph, LoadBitmapResource(372));
    EXPECT_EQ(glyph->format(), QImage::Format_RGB32);
}

TEST_F(IconImporterTest, AMissingIconGivesTheSubstitute)
{
    // Icon 5 means resource 7, which must stay absent from the table for this test to reach the
    // substitute.
    ASSERT_TRUE(LoadBitmapResource(7).isNull());
    const auto glyph = importer.LoadGlyph(5, 48, 48, false);
    EXPECT_EQ(*glyph, LoadBitmapResource(QVIconImporter::MissingIconResource));
}

TEST_F(IconImporterTest, IconZeroIsResourceTwoThePrograms)
{
    ASSERT_FALSE(LoadBitmapResource(2).isNull());
    const auto glyph = importer.LoadGlyph(0, 48, 48, true);
    EXPECT_EQ(*glyph, LoadBitmapResource(2));
}

TEST_F(IconImporterTest, IconZeroWithoutResourceTwoGivesThePlaceholder)
{
    // Just resource 2 is withheld. The substitute 1402 would still load, so a placeholder here
    // shows that icon 0 passes it over.
    importer.LoadResource = [](int32_t id) { return id == 2 ? QImage() : LoadBitmapResource(id); };
    const auto glyph = importer.LoadGlyph(0, 30, 40, true);
    ASSERT_EQ(glyph->size(), QSize(40, 30)) << "height first, then width";
    EXPECT_EQ(glyph->pixel(0, 0), Blue);
    EXPECT_EQ(glyph->pixel(0, 29), Blue);
    EXPECT_EQ(glyph->pixel(39, 0), Blue);
    EXPECT_EQ(glyph->pixel(39, 29), Blue);
    // The neighbour of a corner is black already: each blue mark is a single pixel.
    EXPECT_EQ(glyph->pixel(1, 0), Black);
    EXPECT_TRUE(AllPixels(*glyph, QRect(1, 1, 38, 28), Black));
}

TEST_F(IconImporterTest, WithoutAnyResourceThePlaceholderComes)
{
    std::vector<int32_t> asked;
    importer.LoadResource = [&asked](int32_t id) {
        asked.push_back(id);
        return QImage();
    };
    const auto glyph = importer.LoadGlyph(370, 0, -3, true);
    // First 370 + 2, then the substitute, each asked for once before the placeholder is drawn.
    EXPECT_EQ(asked, (std::vector<int32_t>{372, 1402}));
    // The sizes 0 and -3 become 1 x 1, where all four corners are the same blue pixel.
    ASSERT_EQ(glyph->size(), QSize(1, 1));
    EXPECT_EQ(glyph->pixel(0, 0), Blue);
}

TEST_F(IconImporterTest, TheResourceNumberIsSixteenBits)
{
    std::vector<int32_t> asked;
    importer.LoadResource = [&asked](int32_t id) {
        asked.push_back(id);
        return QImage();
    };
    importer.LoadGlyph(65535, 4, 4, false);
    importer.LoadGlyph(-2, 4, 4, false);
    // 65535 + 2 = 65537 wraps to 1, and -2 + 2 gives 0. Both loads fail, so 1402 follows each;
    // resource 0 is thus not treated like icon 0.
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 1402, 0, 1402}));
}

TEST_F(IconImporterTest, ThePlaceholderShowsTheNoThumbnailGlyph)
{
    importer.LoadResource = [](int32_t) { return QImage(); };
    importer.NoThumbGlyph = [] { return Filled(8, 8, qRgb(200, 10, 10)); };
    const auto glyph = importer.LoadGlyph(0, 20, 20, true);
    // Reads the middle and one corner, which leaves the glyph's exact place and scale open.
    EXPECT_EQ(glyph->pixel(10, 10), qRgb(200, 10, 10));
    EXPECT_EQ(glyph->pixel(19, 19), Blue);
}

// A new importer's placeholder asks the program's hook for the navigation
// window's glyph; without the hook it is black with blue corners, as while
// that window does not exist.
TEST(IconImporterPlaceholder, TakesTheNoThumbnailGlyphThroughTheProgramsHook)
{
    // The hook is global, so it is kept here and put back at the end. The checks between are
    // EXPECTs for that reason: a failed ASSERT would return early and leave later tests with the
    // changed hook.
    const auto programCall = NavigationNoThumbGlyphCall;
    QVIconImporter importer;
    importer.LoadResource = [](int32_t) { return QImage(); };

    // Set after the importer was made and cleared between two loads of the same importer, so the
    // hook has to be read for each placeholder, not copied at construction.
    NavigationNoThumbGlyphCall = [] { return Filled(8, 8, qRgb(10, 200, 10)); };
    const auto withGlyph = importer.LoadGlyph(0, 20, 20, true);
    EXPECT_EQ(withGlyph->pixel(10, 10), qRgb(10, 200, 10));

    NavigationNoThumbGlyphCall = nullptr;
    const auto without = importer.LoadGlyph(0, 20, 20, true);
    EXPECT_EQ(without->pixel(10, 10), Black);
    EXPECT_EQ(without->pixel(19, 19), Blue);
    NavigationNoThumbGlyphCall = programCall;
}

TEST(GlyphResources, AreSortedDecodableAndComplete)
{
    ASSERT_GT(GlyphResourceCount, 0u);
    for (size_t i = 0; i < GlyphResourceCount; ++i) {
        if (i > 0) {
            // Strictly less, so the same id twice fails as well as a wrong order.
            EXPECT_LT(GlyphResourceTable[i - 1].id, GlyphResourceTable[i].id);
        }
        // Loaded by id instead of from the row, so the lookup is tested for each entry too.
        const QImage picture = LoadBitmapResource(GlyphResourceTable[i].id);
        EXPECT_FALSE(picture.isNull()) << GlyphResourceTable[i].id;
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    }
    EXPECT_FALSE(LoadBitmapResource(1402).isNull());
    EXPECT_FALSE(LoadBitmapResource(8002).isNull()) << "user buttons fall back to icon 8000";
    EXPECT_TRUE(LoadBitmapResource(-1).isNull());
    EXPECT_FALSE(LoadNamedPicture("StartScreenViewer").isNull());
    EXPECT_FALSE(LoadNamedPicture("StartScreenRis").isNull());
    EXPECT_TRUE(LoadNamedPicture("nothing").isNull());
    EXPECT_TRUE(LoadNamedPicture(nullptr).isNull());
}

// The picture of a PNG stream as the resources gave it before they were
// kept: decoded, then 32 bits a pixel.
QImage DecodedInPlace(const unsigned char* data, size_t size)
{
    QImage picture;
    // An EXPECT, since ASSERT needs a function returning void; after a failure the null picture
    // goes on to the comparison.
    EXPECT_TRUE(picture.loadFromData(data, static_cast<int>(size), "PNG"));
    return picture.convertToFormat(QImage::Format_RGB32);
}

TEST(GlyphResources, DecodedAheadOrInPlaceEachIsThePictureOfItsStreamAndItsCallersOwn)
{
    // One row per picture of both tables, with how the program asks for it.
    struct Picture
    {
        std::string name;
        const unsigned char* data;
        size_t size;
        std::function<QImage()> load;
    };
    std::vector<Picture> pictures;
    for (size_t i = 0; i < GlyphResourceCount; ++i) {
        const GlyphResource& r = GlyphResourceTable[i];
        pictures.push_back({std::to_string(r.id), r.data, r.size, [id = r.id] { return LoadBitmapResource(id); }});
    }
    for (size_t i = 0; i < NamedPictureCount; ++i) {
        const NamedPictureResource& r = NamedPictureTable[i];
        pictures.push_back({r.name, r.data, r.size, [name = r.name] { return LoadNamedPicture(name); }});
    }
    // Some are asked for before the workers begin, the rest while or after
    // they decode, and each again: every one is its stream's picture, a
    // picture of its own that a caller may draw into.
    const QImage glyphAskedFirst = pictures[GlyphResourceCount - 1].load();
    const QImage namedAskedFirst = pictures.back().load();
    DecodeBitmapResourcesAhead();
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const QImage expected = DecodedInPlace(p.data, p.size);
        QImage first = p.load();
        const QImage again = p.load();
        EXPECT_EQ(first.format(), QImage::Format_RGB32);
        EXPECT_TRUE(first == expected);
        EXPECT_TRUE(again == expected);
        // constBits() does not detach, so equal pointers would reveal shared pixels; bits() would
        // copy first and hide them.
        EXPECT_NE(again.constBits(), first.constBits());
        // Inverts the three colours and keeps alpha, so the pixel changes whatever it was: black
        // 0xFF000000 becomes white 0xFFFFFFFF.
        first.setPixel(0, 0, first.pixel(0, 0) ^ 0x00FFFFFFu);
        EXPECT_TRUE(p.load() == expected) << "a drawn-into picture changes no later caller's";
    }
    // Pictures handed out before the workers began must still equal those given afterwards.
    EXPECT_TRUE(glyphAskedFirst == pictures[GlyphResourceCount - 1].load());
    EXPECT_TRUE(namedAskedFirst == pictures.back().load());
}

TEST(GlyphStretch, WritesOnlyIntoTheTarget)
{
    QImage destination = Filled(10, 10, Black);
    StretchCopy(destination, QRect(2, 3, 4, 2), Filled(1, 1, White));
    // One white pixel fills columns 2 to 5 and rows 3 to 4, and nothing beyond.
    EXPECT_EQ(PictureRect(destination), QRect(2, 3, 4, 2));
    // A target of width 0 must write nothing; any blue pixel at the left edge would widen the
    // rectangle found next.
    StretchHalftone(destination, QRect(0, 0, 0, 5), Filled(1, 1, Blue));
    EXPECT_EQ(PictureRect(destination), QRect(2, 3, 4, 2));
}

} // namespace
