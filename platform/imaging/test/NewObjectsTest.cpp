// Objects the library makes or rewrites: secondary captures, film pages from
// bitmaps, the little-endian rewrite of an object, and its ruler.

#include "DeviceContext.h"
#include "ImagingTestSupport.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace imaging_test;

namespace {

// A negative status becomes the marker "<absent>", so a missing element can be told from one that
// is present with an empty value, which gives "".
std::string doText(HGLOBAL hdo, uint16_t group, uint16_t element)
{
    char buffer[260] = {};
    if (P_GetDOString(hdo, group, element, buffer, sizeof(buffer)) < 0)
        return "<absent>";
    return buffer;
}

// The 1068-byte header of an 8-bit grey device-independent bitmap.
std::vector<uint8_t> greyDibHeader(int32_t width, int32_t height)
{
    // 40 bytes of bitmap header and 256 palette entries of 4 bytes make 1064; the last four bytes
    // stay zero. In the packed block the pixels therefore start at 1068, not at 1064.
    std::vector<uint8_t> header(1068, 0);
    // Copies the host's byte order, so the header is only right on a little-endian machine. memcpy
    // also avoids an unaligned write into the byte vector.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, uint32_t(width));
    // A positive height marks the rows as stored bottom-up, which is why the page must come out
    // flipped against the pixel block.
    put32(8, uint32_t(height));
    header[12] = 1;
    header[14] = 8;
    // Bitmap rows are padded to a multiple of four bytes, so width times height is the true image
    // size only for widths such as 8 that need no padding.
    put32(20, uint32_t(width * height));
    put32(32, 256);
    put32(36, 256);
    // An identity ramp: palette entry i is the grey i, so a stored index and its grey value are
    // the same number and the page can be checked against the raw pixels.
    for (int i = 0; i < 256; ++i) {
        header[40 + 4 * i] = uint8_t(i);
        header[41 + 4 * i] = uint8_t(i);
        header[42 + 4 * i] = uint8_t(i);
    }
    return header;
}

// 8 x 4 pixels, bottom row first: value = 10 * stored row + column.
std::vector<uint8_t> greyDibPixels()
{
    std::vector<uint8_t> pixels(32);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 8; ++x)
            pixels[size_t(row * 8 + x)] = uint8_t(10 * row + x);
    return pixels;
}

// A failed ASSERT returns from this helper only. The calling test goes on and still frees its
// blocks.
void expectGreyPage(const std::string& path)
{
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    DcmDataset& ds = *file.getDataset();
    // Both start at 0, so a lookup that fails shows up as a wrong size below.
    Uint16 rows = 0, columns = 0;
    ds.findAndGetUint16(DCM_Rows, rows);
    ds.findAndGetUint16(DCM_Columns, columns);
    EXPECT_EQ(4, rows);
    EXPECT_EQ(8, columns);
    OFString photometric;
    ds.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    EXPECT_EQ("MONOCHROME2", photometric);
    OFString seriesNumber;
    ds.findAndGetOFString(DCM_SeriesNumber, seriesNumber);
    EXPECT_EQ("", seriesNumber);   // only captures carry 9999
    const Uint8* pixels = nullptr;
    ASSERT_TRUE(ds.findAndGetUint8Array(DCM_PixelData, pixels).good());
    // The last stored row is row 3, so its first pixel is 10 * 3 + 0 = 30 and its eighth 10 * 3 +
    // 7 = 37. Index 24 is row 3, column 0 of the page, where stored row 0 ends up.
    EXPECT_EQ(30, pixels[0]);        // top row = the bitmap's last stored row
    EXPECT_EQ(37, pixels[7]);
    EXPECT_EQ(0, pixels[24]);        // bottom row
    // The page must be readable and writable by its owner alone. The mask drops the set-id and
    // sticky bits, leaving the nine permission bits to compare.
    EXPECT_EQ(std::filesystem::perms(0600), std::filesystem::status(path).permissions() & std::filesystem::perms::all);
}

// A movable block has no fixed address: the pointer comes from GlobalLock and must not be used
// after the unlock. The caller owns the handle and frees it.
HGLOBAL blockOf(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

} // namespace

TEST(SecondaryCapture, MakesACompleteFileWithTheSourcesPatientAndStudy)
{
    EnsureGuiApplication();
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    DeviceContext dc(&picture);
    Hdo source = Hdo::FromFile("CT_small.dcm");
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    HGLOBAL handle = nullptr;
    // The 7 passed here is expected back as the Instance Number (0020,0013) further down.
    ASSERT_EQ(ZV_OK, P_MakeSecondaryCapture(&dc, source.get(), 7, &bytes, &size, &handle));
    ASSERT_GT(size, 0);
    ASSERT_NE(nullptr, bytes);
    ASSERT_NE(nullptr, handle);
    // The result is given twice, as pointer with size and as global block. Both must have the same
    // length and content, and the block is the test's to free.
    ASSERT_EQ(size_t(size), GlobalSize(handle));
    EXPECT_EQ(0, std::memcmp(GlobalLock(handle), bytes, size_t(size)));
    GlobalUnlock(handle);

    // Parses a copy of the bytes in a handle of its own, so the checks below read what a receiver
    // of the file would read.
    Hdo capture(std::vector<uint8_t>(bytes, bytes + size));
    EXPECT_EQ(UID_SecondaryCaptureImageStorage, doText(capture.get(), 0x0008, 0x0016));
    EXPECT_EQ("CompressedSamples^CT1", doText(capture.get(), 0x0010, 0x0010));
    EXPECT_EQ("1CT1", doText(capture.get(), 0x0010, 0x0020));
    // The capture joins the study of its source, so the Study Instance UID is compared with the
    // source's own value and not with a literal.
    EXPECT_EQ(doText(source.get(), 0x0020, 0x000D), doText(capture.get(), 0x0020, 0x000D));
    EXPECT_EQ("7", doText(capture.get(), 0x0020, 0x0013));
    EXPECT_EQ("9999", doText(capture.get(), 0x0020, 0x0011));
    // rfind with position 0 can only match at the start, so this asks whether the new instance UID
    // begins with 2.25., the root for UIDs derived from a UUID.
    EXPECT_EQ(0, doText(capture.get(), 0x0008, 0x0018).rfind("2.25.", 0));
    BITMAPHANDLE bitmap;
    tagCW cw;
    ASSERT_EQ(ZV_OK, Render(capture.get(), bitmap, &cw));
    uint8_t r, g, b;
    // The picture is one plain red, so any inner pixel will do. The exact 255, 0, 0 also shows
    // that red and blue are not swapped on the way.
    ColourAt(bitmap, 3, 3, r, g, b);
    EXPECT_EQ(255, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(0, b);
    GlobalFree(handle);
}

TEST(SecondaryCapture, WithoutASurfaceNothingIsMade)
{
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    HGLOBAL handle = nullptr;
    EXPECT_EQ(ZV_ERR_ARGUMENT, P_MakeSecondaryCapture(nullptr, nullptr, 1, &bytes, &size, &handle));
    // The size went in as 0, so -1 proves that the call writes it on failure too.
    EXPECT_EQ(-1, size);
    EXPECT_EQ(nullptr, handle);
}

TEST(SecondaryCapture, WithoutASourceAndWithoutOutputPointers)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    DeviceContext dc(&picture);
    HGLOBAL handle = nullptr;
    // Pointer and size may both be left out; the handle alone then carries the result, and its
    // length has to come from GlobalSize.
    ASSERT_EQ(ZV_OK, P_MakeSecondaryCapture(&dc, nullptr, 1, nullptr, nullptr, &handle));
    ASSERT_NE(nullptr, handle);
    Hdo capture;
    {
        const auto* data = static_cast<const uint8_t*>(GlobalLock(handle));
        // The copy has to be made before the unlock, as the locked pointer is not valid beyond it.
        std::vector<uint8_t> bytes(data, data + GlobalSize(handle));
        GlobalUnlock(handle);
        Hdo parsed(bytes);
        EXPECT_EQ(0, doText(parsed.get(), 0x0020, 0x000D).rfind("2.25.", 0));   // a study of its own
    }
    GlobalFree(handle);
}

TEST(FilmPage, GreyBitmapFromTwoBlocks)
{
    TempFolder folder;
    HGLOBAL header = blockOf(greyDibHeader(8, 4));
    HGLOBAL pixels = blockOf(greyDibPixels());
    const std::string path = folder.file("page.dcm");
    // Both blocks are passed again to the second call and freed at the end, so the builder must
    // neither free nor change them.
    EXPECT_EQ(ZV_OK, P_BuildDCMObjectFromBMPSmart(header, pixels, path.c_str(), "12345"));
    expectGreyPage(path);
    // An existing file is not overwritten.
    EXPECT_EQ(ZV_ERR_FILE, P_BuildDCMObjectFromBMPSmart(header, pixels, path.c_str(), "12345"));
    GlobalFree(header);
    GlobalFree(pixels);
}

TEST(FilmPage, GreyBitmapFromOnePackedBlock)
{
    TempFolder folder;
    std::vector<uint8_t> packed = greyDibHeader(8, 4);
    const std::vector<uint8_t> pixels = greyDibPixels();
    // One block of 1068 + 32 = 1100 bytes. The builder gets no separate pixel handle and has to
    // find the samples behind the header itself.
    packed.insert(packed.end(), pixels.begin(), pixels.end());
    HGLOBAL block = blockOf(packed);
    const std::string path = folder.file("packed.dcm");
    EXPECT_EQ(ZV_OK, P_BuildDCMObjectFromBMP(block, path.c_str(), "1"));
    expectGreyPage(path);
    GlobalFree(block);
}

TEST(FilmPage, BadBitmapsAreRefused)
{
    TempFolder folder;
    std::vector<uint8_t> header = greyDibHeader(8, 4);
    header[14] = 4;   // four bits per pixel
    HGLOBAL badHeader = blockOf(header);
    HGLOBAL pixels = blockOf(greyDibPixels());
    // 8 x 4 pixels at 8 bits need 32 bytes; a block of 5 has to be refused before samples are read
    // past its end.
    HGLOBAL shortPixels = blockOf(std::vector<uint8_t>(5, 0));
    HGLOBAL goodHeader = blockOf(greyDibHeader(8, 4));
    EXPECT_EQ(ZV_ERR_UNSUPPORTED, P_BuildDCMObjectFromBMPSmart(badHeader, pixels, folder.file("a.dcm").c_str(), ""));
    EXPECT_EQ(ZV_ERR_UNSUPPORTED, P_BuildDCMObjectFromBMPSmart(goodHeader, shortPixels, folder.file("b.dcm").c_str(), ""));
    // A missing header block is told apart from a bitmap of the wrong kind: no object instead of
    // unsupported.
    EXPECT_EQ(ZV_ERR_NO_OBJECT, P_BuildDCMObjectFromBMPSmart(nullptr, pixels, folder.file("c.dcm").c_str(), ""));
    // The refusal must come before the output file is created, or an empty page would stay behind
    // and block a later build under the same name.
    EXPECT_FALSE(std::filesystem::exists(folder.file("a.dcm")));
    for (HGLOBAL h : {badHeader, pixels, shortPixels, goodHeader})
        GlobalFree(h);
}

// The parameter is the name of a test file that is expected to hold the samples of MR_small.dcm in
// another encoding.
class LittleEndianTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LittleEndianTest, RewritesTheBlockUncompressedWithTheSameSamples)
{
    Hdo reference = Hdo::FromFile("MR_small.dcm");
    Hdo hdo = Hdo::FromFile(GetParam());
    const HGLOBAL handle = hdo.get();
    ASSERT_EQ(ZV_OK, P_GetDOImVrLittleEndian(handle));
    // The rewrite happens behind the same handle, although the block's size may change, so callers
    // that keep the handle need not be told.
    EXPECT_EQ(handle, hdo.get());
    EXPECT_EQ(UID_LittleEndianImplicitTransferSyntax, doText(handle, 0x0002, 0x0010));
    EXPECT_EQ("CompressedSamples^MR1", doText(handle, 0x0010, 0x0010));
    int32_t length = 0, referenceLength = 0;
    const int32_t offset = P_GetDOOffsetEx(handle, &length);
    const int32_t referenceOffset = P_GetDOOffsetEx(reference.get(), &referenceLength);
    ASSERT_GT(offset, 0);
    // 64 x 64 pixels of two bytes are 8192 bytes. A length of a still compressed value would fail
    // here before the comparison below.
    ASSERT_EQ(64 * 64 * 2, length);
    // Taken after the rewrite, because the offset counts in the new bytes. Each object is read at
    // its own offset, since the two headers need not be equally long.
    const std::vector<uint8_t> bytes = hdo.Bytes();
    const std::vector<uint8_t> expected = reference.Bytes();
    EXPECT_EQ(0, std::memcmp(bytes.data() + offset, expected.data() + referenceOffset, size_t(length)));
}

// Only encodings that give back the exact samples can be listed, as the test compares them byte by
// byte. A lossy file would fail even when decoded correctly.
INSTANTIATE_TEST_SUITE_P(Encodings, LittleEndianTest,
                         ::testing::Values("MR_small_RLE.dcm", "MR_small_bigendian.dcm", "MR_small_jpeg_ls_lossless.dcm",
                                           "MR_small_jp2klossless.dcm"));

TEST(LittleEndian, AnUncompressedLittleEndianObjectStaysAsItIs)
{
    Hdo hdo = Hdo::FromFile("CT_small.dcm");
    const std::vector<uint8_t> before = hdo.Bytes();
    EXPECT_EQ(ZV_OK, P_GetDOImVrLittleEndian(hdo.get()));
    // Success does not mean that the object is now implicit VR: one that is already uncompressed
    // little-endian keeps its transfer syntax and every byte.
    EXPECT_EQ(before, hdo.Bytes());
}

TEST(LittleEndian, ALockedOrTruncatedObjectIsLeftAlone)
{
    Hdo hdo = Hdo::FromFile("MR_small_RLE.dcm");
    const std::vector<uint8_t> before = hdo.Bytes();
    // Whoever holds the lock has a raw pointer into the block, so it must not be resized or moved
    // meanwhile. The call reports a memory error and leaves the content alone.
    GlobalLock(hdo.get());
    EXPECT_EQ(ZV_ERR_MEMORY, P_GetDOImVrLittleEndian(hdo.get()));
    GlobalUnlock(hdo.get());
    EXPECT_EQ(before, hdo.Bytes());

    std::vector<uint8_t> cut = ReadFileBytes(kTestFiles + "MR_small_RLE.dcm");
    cut.resize(cut.size() - 400);   // into the compressed fragment
    Hdo truncated(cut);
    // Any negative status will do here; what counts is the next check, that a failed decode has
    // not written half a result into the block.
    EXPECT_LT(P_GetDOImVrLittleEndian(truncated.get()), 0);
    EXPECT_EQ(cut, truncated.Bytes());
    EXPECT_EQ(ZV_ERR_NO_OBJECT, P_GetDOImVrLittleEndian(nullptr));
}

// A compressed object whose elements break off before its pixel data is
// not rewritten into a sound file without an image: it stays as it is and
// is told as damaged.
TEST(LittleEndian, ACompressedObjectBrokenOffBeforeItsPixelsIsLeftDamaged)
{
    std::vector<uint8_t> cut = ReadFileBytes(kTestFiles + "MR_small_jpeg_ls_lossless.dcm");
    const std::string uid = "1.3.6.1.4.1.5962";
    // find_end gives the last occurrence, so the elements before it stay whole and the break falls
    // as late as possible.
    const auto at = std::find_end(cut.begin(), cut.end(), uid.begin(), uid.end());
    // Without a match the position is the end, and the resize below would lengthen the data by
    // five bytes instead of cutting it.
    ASSERT_NE(at, cut.end());
    // Keeps "1.3.6" of the UID, so the value is shorter than the length its element header
    // declares.
    cut.resize(size_t(at - cut.begin()) + 5);   // inside the dataset's last UID
    Hdo hdo(cut);
    EXPECT_EQ(ZV_ERR_DAMAGED, P_GetDOImVrLittleEndian(hdo.get()));
    EXPECT_EQ(cut, hdo.Bytes());
    // Asking for the kind of pixels must tell the damage as well, not answer that the object has
    // no image.
    EXPECT_EQ(ZV_ERR_DAMAGED, P_GetDOPixelKind(hdo.get()));
}

TEST(Ruler, DrawsARoundLengthCentredAtTheGivenEdge)
{
    EnsureGuiApplication();
    QImage tile(300, 400, QImage::Format_RGB32);
    tile.fill(Qt::black);
    {
        // The inner block ends the device context before the tile's pixels are read.
        DeviceContext dc(&tile);
        // 0.5 mm per tile pixel: 40 % of 400 pixels is 80 mm, so 50 mm = 100 pixels.
        ASSERT_EQ(ZV_OK, InsertScale(&dc, 287, 400, 0, 0.5f, 512, 512, 1.0f, 0, 0xFFFFFF, 0, 1, 0, 0));
    }
    EXPECT_EQ(qRgb(255, 255, 255) & 0xFFFFFF, tile.pixel(287, 200) & 0xFFFFFF);
    EXPECT_EQ(qRgb(255, 255, 255) & 0xFFFFFF, tile.pixel(287, 151) & 0xFFFFFF);
    EXPECT_EQ(qRgb(0, 0, 0) & 0xFFFFFF, tile.pixel(287, 140) & 0xFFFFFF);
    EXPECT_EQ(qRgb(0, 0, 0) & 0xFFFFFF, tile.pixel(287, 260) & 0xFFFFFF);
    EXPECT_EQ(qRgb(255, 255, 255) & 0xFFFFFF, tile.pixel(281, 150) & 0xFFFFFF);   // end tick
    // Looks for any pixel that is not black just below the ruler's lower end at 250. The text
    // itself is not compared, since its shape depends on the font.
    bool label = false;
    for (int y = 252; y < 270 && !label; ++y)
        for (int x = 200; x < 288 && !label; ++x)
            label = (tile.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_TRUE(label);
}

TEST(Ruler, NothingWithoutPixelSpacing)
{
    QImage tile(100, 100, QImage::Format_RGB32);
    tile.fill(Qt::black);
    {
        DeviceContext dc(&tile);
        // Without millimetres per pixel no length can be worked out, so a spacing of 0 is an
        // argument error and not a ruler of some default length.
        EXPECT_EQ(ZV_ERR_ARGUMENT, InsertScale(&dc, 87, 100, 0, 0.0f, 64, 64, 1.0f, 0, 0xFFFFFF, 0, 1, 0, 0));
    }
    // The spacing is valid here, so only the missing device context can cause the refusal.
    EXPECT_EQ(ZV_ERR_ARGUMENT, InsertScale(nullptr, 87, 100, 0, 1.0f, 64, 64, 1.0f, 0, 0xFFFFFF, 0, 1, 0, 0));
    // A refused call must not have drawn anything. ASSERT stops at the first coloured pixel
    // instead of reporting up to 10000 of them.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(qRgb(0, 0, 0) & 0xFFFFFF, tile.pixel(x, y) & 0xFFFFFF);
}
