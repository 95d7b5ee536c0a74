// Placement and file names of the importer's thumbnails, and the parent path
// they are built from.

#include "ApplicationTestSupport.h"

#include "DevodirTestSupport.h"
#include "ImagingEntries.h"
#include "OfflineThumbnails.h"
#include "PathParts.h"
#include "QVException.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using readingtest::application;

struct RectCase
{
    int32_t w, h;
    int32_t left, top, right, bottom;
};

class OfflineThumbnailRects : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(OfflineThumbnailRects, CentresTheImage)
{
    const RectCase& c = GetParam();
    const RECT r = OfflineThumbnailRect(c.w, c.h);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.bottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OfflineThumbnailRects,
                         ::testing::Values(RectCase{512, 512, 2, 2, 50, 50}, RectCase{1024, 512, 2, 14, 50, 37},
                                           RectCase{0, 0, 27, 27, 25, 25}, RectCase{512, 0, 27, 27, 25, 25}));

class OfflineThumbnailPaths : public ::testing::Test
{
protected:
    OfflineThumbnailPaths()
        : folder("devodir-thumbs"), configEnv("KV_CFG_PATH", folder.path()), tempEnv("TMPDIR", folder.path()),
          runtimeEnv("XDG_RUNTIME_DIR", folder.path())
    {
        application();
    }
    devodirtest::TempFolder folder;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
};

TEST_F(OfflineThumbnailPaths, ParentPath)
{
    EXPECT_EQ(ExtractParentPath("D:\\DICOM\\IMG0001"), "D:\\DICOM");
    EXPECT_EQ(ExtractParentPath("/media/cd/DICOM/IMG0001"), "/media/cd/DICOM");
    EXPECT_EQ(ExtractParentPath("/media/cd/DICOM/"), "/media/cd");   // one trailing separator dropped
    EXPECT_EQ(ExtractParentPath("/media/cd/DICOM//"), "/media/cd/DICOM");
    EXPECT_EQ(ExtractParentPath("IMG0001"), "");
    EXPECT_EQ(ExtractParentPath(""), "");
    EXPECT_EQ(ExtractParentPath("/IMG0001"), "");
}

TEST_F(OfflineThumbnailPaths, BesideTheImageOrUnderTemp)
{
    EXPECT_EQ(OfflineThumbnailPath("/media/cd/DICOM/IMG0001", false), "/media/cd/DICOM/Thumb/IMG0001.bmp");
    EXPECT_EQ(OfflineThumbnailPath("D:\\DICOM\\IMG0001", false), "D:\\DICOM/Thumb/IMG0001.bmp");
    EXPECT_EQ(OfflineThumbnailPath("/media/cd/DICOM/IMG0001", true),
              folder.path() + "/Devodir/OfflineThumbs/IMG0001-" + FolderMark("/media/cd/DICOM") + ".bmp");
}

// One TEMP folder serves every medium: equal file names of two folders must
// not share a picture.
TEST_F(OfflineThumbnailPaths, TempNamesTellTheFoldersApart)
{
    EXPECT_EQ(FolderMark(""), "811C9DC5");
    EXPECT_EQ(FolderMark("a"), "E40C292C");
    EXPECT_NE(OfflineThumbnailPath("/media/cd/A/IM000001", true),
              OfflineThumbnailPath("/media/cd/B/IM000001", true));
}

TEST_F(OfflineThumbnailPaths, NameWithoutFolderIsRefused)
{
    EXPECT_THROW(OfflineThumbnailPath("IMG0001", false), QVException);
    EXPECT_THROW(OfflineThumbnailPath("IMG0001", true), QVException);
}

} // namespace

namespace {

// The importer's thumbnail of a file beside it, drawn from a store of the
// test's own without an imaging library: the picture holds no image, only
// what is drawn over it.
class OfflineThumbnailMarker : public OfflineThumbnailPaths
{
protected:
    TQVString makeThumbnail(const TQVString& fileName, bool marker)
    {
        return MakeOfflineThumbnail(&store, entries, fileName, marker, false, ThumbMultiFrameCenter, nullptr);
    }

    TImagingEntries entries;
    TDataMan store;
};

TEST_F(OfflineThumbnailMarker, MarkedThumbnailIsYellowAlongItsLines)
{
    const std::string image = folder.file("study/image.dcm");
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.load(QString::fromStdString(makeThumbnail(image, true))));
    const auto yellowish = [](QColor c) { return c.red() == c.green() && c.blue() == 0; };
    for (int32_t j = 0; j <= 4; ++j) {
        // The line from (3 + 2j, 28 + 3j) to (38 + 2j, 11 + 3j): its ends in
        // full yellow, each column between them shared by the two pixels
        // round the exact position.
        EXPECT_EQ(thumbnail.pixelColor(3 + 2 * j, 28 + 3 * j), QColor(255, 255, 0)) << j;
        EXPECT_EQ(thumbnail.pixelColor(38 + 2 * j, 11 + 3 * j), QColor(255, 255, 0)) << j;
        for (int32_t x = 4 + 2 * j; x <= 37 + 2 * j; ++x) {
            const double exact = 28 + 3 * j - 17.0 * (x - 3 - 2 * j) / 35.0;
            const int32_t row = static_cast<int32_t>(exact);
            const QColor upper = thumbnail.pixelColor(x, row);
            const QColor lower = thumbnail.pixelColor(x, row + 1);
            EXPECT_TRUE(yellowish(upper) && yellowish(lower)) << j << " " << x;
            EXPECT_GE(upper.red() + lower.red(), 250) << j << " " << x;
        }
    }
    EXPECT_EQ(thumbnail.pixelColor(20, 45), QColor(Qt::black));

    QImage plain;
    ASSERT_TRUE(plain.load(QString::fromStdString(makeThumbnail(image, false))));
    EXPECT_EQ(plain.pixelColor(3, 28), QColor(Qt::black));
}

} // namespace

namespace {

// The BMP rows of the 50-pixel picture are padded to whole 4 bytes; the
// padding must be zero, never memory the program used before (the files go
// onto media and are compared to tell whether a picture changed).
TEST_F(OfflineThumbnailMarker, RowPaddingOfThePictureFileIsZero)
{
    const std::string image = folder.file("study/image.dcm");
    for (int32_t round = 0; round < 3; ++round) {
        // Freed blocks of the 8-bit picture's size, full of ones, for the
        // conversion to be handed.
        for (int32_t k = 0; k < 16; ++k)
            std::make_unique<std::vector<uint8_t>>(52 * 50, uint8_t(0xFF)).reset();
        const std::string path = makeThumbnail(image, round == 1);
        const std::string bytes = devodirtest::readFile(path);
        ASSERT_GT(bytes.size(), 54u);
        uint32_t pixelsAt = 0;
        uint16_t bits = 0;
        std::memcpy(&pixelsAt, bytes.data() + 10, sizeof(pixelsAt));
        std::memcpy(&bits, bytes.data() + 28, sizeof(bits));
        const size_t used = (50 * size_t(bits) + 7) / 8;
        const size_t row = (50 * size_t(bits) + 31) / 32 * 4;
        ASSERT_EQ(bytes.size(), size_t(pixelsAt) + row * 50) << bits << " bits a pixel";
        for (size_t y = 0; y < 50; ++y)
            for (size_t at = used; at < row; ++at)
                EXPECT_EQ(bytes[pixelsAt + y * row + at], '\0') << "round " << round << " row " << y;
    }
}

} // namespace
