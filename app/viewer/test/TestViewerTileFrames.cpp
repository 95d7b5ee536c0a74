// Tile frames, loading dots, dots, centred messages, the scout-list step and
// the CT/MR test, drawn into pictures and read back pixel by pixel.

#include "DevodirTestSupport.h"
#include "ControllerGlobals.h"
#include "CoordsTestSupport.h"
#include "DeviceContext.h"
#include "GdiDrawing.h"
#include "QVIODServer.h"
#include "SettingsGlobals.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using coordstest::colourOf;
using coordstest::pixel;
using coordstest::ViewerOverStore;
using viewertest::ScopedGlobal;

namespace {

// Grey differs from all the frame colours used below, so a pixel that still has it was not drawn
// on.
const QColor FrameBackground(128, 128, 128);
const QColor BlackColour(0, 0, 0);
const QColor WhiteColour(255, 255, 255);
const QColor RedColour(255, 0, 0);

// A 40 x 40 grey picture with a frame drawn around (10, 10)-(30, 30).
class FramePicture : public ViewerOverStore
{
protected:
    FramePicture() : image(canvas(40, 40, FrameBackground)) {}

    // The device context exists just for this call. Painting has ended when draw() returns, and
    // the tests may read the picture; settings such as a selected palette don't carry over to the
    // next call.
    template <class Draw>
    void draw(Draw drawing)
    {
        DeviceContext dc(&image);
        drawing(&dc);
    }

    // The pixels across the left side at row 20: columns 8 to 12.
    std::vector<QColor> acrossLeftSide() const
    {
        // The frame's left coordinate is 10, so the middle entry is the frame line itself and the
        // one before it, column 9, belongs to the wider base frame.
        std::vector<QColor> row;
        for (int32_t x = 8; x <= 12; ++x)
            row.push_back(pixel(image, x, 20));
        return row;
    }

    QImage image;
};

} // namespace

// ---- frames ---------------------------------------------------------------------

TEST_F(FramePicture, FrameRectTypeTwoDrawsOnlyTheBlackTwoPixelFrame)
{
    // The arguments after the type are bottom, right, top, in that order. With a square from 10 to
    // 30 a mix-up of bottom and right would not show here.
    draw([&](HDC dc) { viewer->DrawFrameRect(dc, 10, 0, 2, 30, 30, 10); });
    EXPECT_EQ(acrossLeftSide(), (std::vector<QColor>{FrameBackground, BlackColour, BlackColour, FrameBackground, FrameBackground}));
    // The inside must stay untouched: the rectangle is outlined, not filled.
    EXPECT_EQ(pixel(image, 20, 20), FrameBackground);
    // All four sides, corners closed.
    EXPECT_EQ(pixel(image, 30, 20), BlackColour);
    EXPECT_EQ(pixel(image, 20, 10), BlackColour);
    EXPECT_EQ(pixel(image, 20, 30), BlackColour);
    EXPECT_EQ(pixel(image, 10, 10), BlackColour);
    EXPECT_EQ(pixel(image, 30, 30), BlackColour);
}

TEST_F(FramePicture, FrameRectTypeFiveIsARedOnePixelFrameWithoutBaseFrame)
{
    // The red line lies on column 10 alone. Column 9 stays grey, which tells this type from those
    // that draw the black base frame first.
    draw([&](HDC dc) { viewer->DrawFrameRect(dc, 10, 0, 5, 30, 30, 10); });
    EXPECT_EQ(acrossLeftSide(), (std::vector<QColor>{FrameBackground, FrameBackground, RedColour, FrameBackground, FrameBackground}));
    EXPECT_EQ(pixel(image, 30, 20), RedColour);
    EXPECT_EQ(pixel(image, 20, 10), RedColour);
}

struct FrameTypeCase {
    const char* name;
    int32_t type;
    // Whether the black base frame is drawn as well. It shows in column 9, which the one-pixel
    // line of the type doesn't cover.
    bool baseFrame;
    // The colour expected on the frame line, as a COLORREF with red in the low byte: 255 is red,
    // 65535 yellow and 16777215 white.
    COLORREF colour;
};

class FrameRectTypes : public FramePicture, public ::testing::WithParamInterface<FrameTypeCase> {};

TEST_P(FrameRectTypes, PenOfTheType)
{
    const FrameTypeCase c = GetParam();
    // The highlight colour is a setting, so it is fixed here to the 65535 that the cases for types
    // 1 and 3 expect.
    const ScopedGlobal<uint32_t> highlight(colTmpRahmen, 65535);
    draw([&](HDC dc) { viewer->DrawFrameRect(dc, 10, 0, c.type, 30, 30, 10); });
    // Three neighbouring columns decide the case: 9 for the base frame, 10 for the pen of the
    // type, and 11 to show that the line doesn't grow inwards.
    EXPECT_EQ(pixel(image, 9, 20), c.baseFrame ? BlackColour : FrameBackground);
    EXPECT_EQ(pixel(image, 10, 20), colourOf(c.colour));
    EXPECT_EQ(pixel(image, 11, 20), FrameBackground);
}

// Types 4 and 6 come without the base frame. Types 7 and -1 have no colour of their own and give
// the same black frame as type 0.
INSTANTIATE_TEST_SUITE_P(TileFrames, FrameRectTypes,
                         ::testing::Values(FrameTypeCase{"Base", 0, true, 0}, FrameTypeCase{"Highlight1", 1, true, 65535},
                                           FrameTypeCase{"Highlight3", 3, true, 65535},
                                           FrameTypeCase{"White", 4, false, 16777215},
                                           FrameTypeCase{"Signal6", 6, false, 255},
                                           FrameTypeCase{"Plain7", 7, true, 0},
                                           FrameTypeCase{"PlainNegative", -1, true, 0}),
                         [](const ::testing::TestParamInfo<FrameTypeCase>& info) { return std::string(info.param.name); });

TEST_F(FramePicture, FrameSegmentsTypeMinusOneDrawsBaseFrameAndBlackFrame)
{
    // Takes its arguments in the same order as DrawFrameRect, and type -1 gives the same left side
    // as the base frame there: columns 9 and 10 black.
    draw([&](HDC dc) { viewer->DrawFrameSegments(dc, 10, 0, -1, 30, 30, 10); });
    EXPECT_EQ(acrossLeftSide(), (std::vector<QColor>{FrameBackground, BlackColour, BlackColour, FrameBackground, FrameBackground}));
    EXPECT_EQ(pixel(image, 30, 20), BlackColour);
    EXPECT_EQ(pixel(image, 20, 30), BlackColour);
}

TEST_F(FramePicture, FrameSegmentsTypeFourIsWhiteWithoutBaseFrame)
{
    // White on column 10 and grey on column 9, so type 4 leaves out the base frame in this method
    // as well.
    draw([&](HDC dc) { viewer->DrawFrameSegments(dc, 10, 0, 4, 30, 30, 10); });
    EXPECT_EQ(acrossLeftSide(), (std::vector<QColor>{FrameBackground, FrameBackground, WhiteColour, FrameBackground, FrameBackground}));
    EXPECT_EQ(pixel(image, 20, 10), WhiteColour);
    EXPECT_EQ(pixel(image, 30, 25), WhiteColour);
}

TEST_F(FramePicture, FrameSegmentsSignalAndHighlightColours)
{
    // Type 5 differs between the two methods. Here it has the base frame and a colour of its own;
    // in DrawFrameRect it is red without a base frame.
    draw([&](HDC dc) { viewer->DrawFrameSegments(dc, 10, 0, 5, 30, 30, 10); });
    EXPECT_EQ(pixel(image, 9, 20), BlackColour);
    EXPECT_EQ(pixel(image, 10, 20), colourOf(10982219));
    EXPECT_EQ(pixel(image, 20, 30), colourOf(10982219));

    const ScopedGlobal<uint32_t> highlight(colTmpRahmen, RGB(10, 200, 30));
    // Drawn over the frame from before without clearing the picture. The new line has to cover the
    // old colour on column 10.
    draw([&](HDC dc) { viewer->DrawFrameSegments(dc, 10, 0, 3, 30, 30, 10); });
    EXPECT_EQ(pixel(image, 10, 20), QColor(10, 200, 30));
    // Type 2: the base frame only.
    image = canvas(40, 40, FrameBackground);
    // On a fresh picture, because the coloured line of the earlier types would otherwise still
    // stand on column 10.
    draw([&](HDC dc) { viewer->DrawFrameSegments(dc, 10, 0, 2, 30, 30, 10); });
    EXPECT_EQ(acrossLeftSide(), (std::vector<QColor>{FrameBackground, BlackColour, BlackColour, FrameBackground, FrameBackground}));
}

// The tile frame the painter draws last: on (0, 0)-(W, H) only the left and
// top columns and the last column and row of the base frame fall into the
// tile.
TEST_F(ViewerOverStore, TileEdgeFrameShowsOnePixelOfTheBaseFrame)
{
    QImage tile = canvas(50, 40, FrameBackground);
    {
        DeviceContext dc(&tile);
        // The base frame covers a coordinate and the pixel before it. For a left side of 0 that is
        // columns -1 and 0, for a right side of 50 columns 49 and 50, so one pixel of each side
        // lies inside the 50 x 40 tile.
        viewer->DrawFrameSegments(&dc, 0, 0, -1, 40, 50, 0);
    }
    EXPECT_EQ(pixel(tile, 0, 20), BlackColour);
    EXPECT_EQ(pixel(tile, 1, 20), FrameBackground);
    EXPECT_EQ(pixel(tile, 49, 20), BlackColour);
    EXPECT_EQ(pixel(tile, 48, 20), FrameBackground);
    EXPECT_EQ(pixel(tile, 25, 0), BlackColour);
    EXPECT_EQ(pixel(tile, 25, 39), BlackColour);
    EXPECT_EQ(pixel(tile, 25, 1), FrameBackground);
}

TEST_F(FramePicture, ColourRectUsesTheColourTypeAndWidth)
{
    std::unique_ptr<GdiPalette> palette = CreatePalette(0x300, 256);
    // Three colours that can't be confused, placed at indexes 251 to 253, so the colour found in
    // the picture tells which entry a type uses.
    PALETTEENTRY entries[3];
    entries[0] = {0, 0, 200, 0};   // 251
    entries[1] = {200, 0, 200, 0}; // 252
    entries[2] = {0, 200, 0, 0};   // 253
    ASSERT_EQ(SetPaletteEntries(palette.get(), 251, 3, entries), 3u);
    const ScopedGlobal<uint32_t> text(colTextAnnotation, RGB(173, 216, 230));

    // The third argument is the width and the fifth the colour type. Type 1 takes entry 253, type
    // 2 entry 251 and type 3 entry 252. The palette is selected in each drawing because every
    // draw() has a new device context.
    draw([&](HDC dc) {
        SelectPalette(dc, palette.get(), false);
        viewer->DrawColourRect(dc, 10, 1, 0, 1, 10, 30, 30);
    });
    EXPECT_EQ(pixel(image, 10, 20), QColor(0, 200, 0));
    EXPECT_EQ(pixel(image, 20, 30), QColor(0, 200, 0));

    // Drawn over the previous rectangle at the same place, so blue here also shows that the green
    // was covered.
    draw([&](HDC dc) {
        SelectPalette(dc, palette.get(), false);
        viewer->DrawColourRect(dc, 10, 1, 0, 2, 10, 30, 30);
    });
    EXPECT_EQ(pixel(image, 10, 20), QColor(0, 0, 200));

    draw([&](HDC dc) {
        SelectPalette(dc, palette.get(), false);
        viewer->DrawColourRect(dc, 10, 1, 0, 3, 10, 30, 30);
    });
    EXPECT_EQ(pixel(image, 30, 20), QColor(200, 0, 200));

    image = canvas(40, 40, FrameBackground);
    // Type 0 takes the annotation text colour and not the palette, so none is selected. Width 2
    // covers columns 9 and 10.
    draw([&](HDC dc) { viewer->DrawColourRect(dc, 10, 2, 0, 0, 10, 30, 30); });
    EXPECT_EQ(pixel(image, 9, 20), QColor(173, 216, 230));
    EXPECT_EQ(pixel(image, 10, 20), QColor(173, 216, 230));

    // Any other type: black and one pixel wide, whatever width is asked.
    image = canvas(40, 40, FrameBackground);
    // Width 6 with type 9: the width is ignored, and columns 9 and 11 stay grey.
    draw([&](HDC dc) { viewer->DrawColourRect(dc, 10, 6, 0, 9, 10, 30, 30); });
    EXPECT_EQ(acrossLeftSide(), (std::vector<QColor>{FrameBackground, FrameBackground, BlackColour, FrameBackground, FrameBackground}));
}

TEST_F(ViewerOverStore, DrawingOnNoSurfaceDoesNothing)
{
    // There is nothing to compare without a surface. The test passes when all six methods return
    // from a null device context.
    viewer->DrawFrameRect(nullptr, 0, 0, 0, 10, 10, 0);
    viewer->DrawFrameSegments(nullptr, 0, 0, 3, 10, 10, 0);
    viewer->DrawColourRect(nullptr, 0, 1, 0, 0, 0, 10, 10);
    viewer->DrawDot(nullptr, 5, 4, 255, 5);
    viewer->DrawCentredMessage(nullptr, 100, "x", 100);
    viewer->DrawLoadingDots(nullptr);
}

// ---- dots ------------------------------------------------------------------------

TEST_F(ViewerOverStore, DotIsAFilledCircleWithABlackOutline)
{
    QImage image = canvas(100, 100, FrameBackground);
    {
        DeviceContext dc(&image);
        // The arguments are x, diameter, colour and y, so this is a circle of diameter 20 centred
        // on (50, 40).
        viewer->DrawDot(&dc, 50, 20, RGB(0, 0, 255), 40);
        // The dot leaves the background mode transparent on the device context it was given.
        EXPECT_EQ(dc.State.BkMode, TRANSPARENT);
    }
    EXPECT_EQ(pixel(image, 50, 40), QColor(0, 0, 255));
    EXPECT_EQ(pixel(image, 40, 40), BlackColour);   // the outline at x - d/2
    // One pixel further out than the radius of 10, as is row 29 above the centre in the next
    // check.
    EXPECT_EQ(pixel(image, 39, 40), FrameBackground);
    EXPECT_EQ(pixel(image, 50, 29), FrameBackground);
    // This point is 9 pixels away in both directions, about 12.7 from the centre. It lies in the
    // bounding square but not in the circle, so a filled square would fail here.
    EXPECT_EQ(pixel(image, 41, 31), FrameBackground);   // outside the circle
}

namespace {

class FakeControlConnection : public QVControlConnection
{
public:
    bool isConnected() override { return connected; }
    // Just records the name, so a test can compare the list of requested files and their order.
    void addFile(const TQVString& fileId) override { requested.push_back(fileId); }
    bool connected = true;
    std::vector<TQVString> requested;
};

// Answers from its own table; a miss queues a request, as the real one does.
class FakeDataConnection : public QVDataConnection
{
public:
    // Keeps a reference to the control connection, which must therefore outlive this object. The
    // fixture declares control before data for that reason.
    explicit FakeDataConnection(FakeControlConnection& control) : m_control(control) {}
    // The blocks handed out by getFile stay in the table and are freed here, so a caller must not
    // free them.
    ~FakeDataConnection() override
    {
        for (auto& [id, block] : files)
            GlobalFree(block);
    }
    bool isConnected() override { return connected; }
    HGLOBAL getFile(const TQVString& fileId, bool take) override
    {
        // Recorded before the search, so hits and misses both appear in the list, with the flag
        // the caller passed.
        lookups.emplace_back(fileId, take);
        const auto found = files.find(fileId);
        if (found != files.end())
            return found->second;
        m_control.addFile(fileId);
        return nullptr;
    }
    // Makes a file count as arrived: from now on getFile finds a block under this name and no
    // longer requests it.
    void receive(const TQVString& id) { files[id] = GlobalAlloc(GHND, 8); }

    bool connected = true;
    std::map<TQVString, HGLOBAL> files;
    std::vector<std::pair<TQVString, bool>> lookups;

private:
    FakeControlConnection& m_control;
};

class LoadingDots : public ViewerOverStore
{
protected:
    // The current server name is saved in the initializer list, before the body overwrites the
    // global. The destructor puts it back.
    LoadingDots() : data(control), savedName(CurrentDataServerName), image(canvas(200, 100, FrameBackground))
    {
        server.name = "Dotserver";
        server.reconnect = false;
        // The connections are members of this fixture and are destroyed with it, so the server is
        // given them without ownership.
        server.controlConnection = devodirtest::unowned(control);
        server.dataConnection = devodirtest::unowned(data);
        CurrentDataServerName = "Dotserver";
        // The list gets a pointer to a member of this fixture. It has to be taken out before the
        // member is gone.
        AddIODServer(&server);
    }
    // The body of a destructor runs before the members are destroyed, so the server leaves the
    // list while it still exists. One test removes it earlier itself; the call here is then made a
    // second time.
    ~LoadingDots() override
    {
        RemoveIODServer("Dotserver");
        CurrentDataServerName = savedName;
    }

    void name(int32_t image, const std::string& text) { store.GetDATA(Slot, image)->SetName(text); }

    void drawDots()
    {
        DeviceContext dc(&image);
        viewer->DrawLoadingDots(&dc);
    }

    // Where image j's dot is centred.
    static QPoint centre(int32_t j) { return QPoint(10 * ((j - 1) % 10) + 20, 10 * ((j - 1) / 10) + 20); }
    // Reads the middle of image j's dot. Image 12 is the second in the second row: x = 10 * (11 %
    // 10) + 20 = 30 and y = 10 * (11 / 10) + 20 = 30.
    QColor dot(int32_t j) const { return pixel(image, centre(j).x(), centre(j).y()); }

    // Looks for red anywhere in the 4 x 4 pixels around the centre, from 2 before it to 1 after,
    // so the mark of the active image needn't hit one exact pixel.
    bool hasRedCentre(int32_t j) const
    {
        for (int32_t y = centre(j).y() - 2; y <= centre(j).y() + 1; ++y)
            for (int32_t x = centre(j).x() - 2; x <= centre(j).x() + 1; ++x)
                if (pixel(image, x, y) == RedColour)
                    return true;
        return false;
    }

    FakeControlConnection control;
    FakeDataConnection data;
    QVIODServer server;
    TQVString savedName;
    QImage image;
};

} // namespace

TEST_F(LoadingDots, ColourPerImageStateTenToARow)
{
    // With the database in use, names without a leading "#" are looked up as well, which image 5
    // needs.
    const ScopedGlobal<bool> database(UseDatabase, true);
    loadSeries(12);
    // Image 1 has its data in memory. That gives green, and it is left out of the lookups listed
    // below.
    store.SetHDO(Slot, 1, GlobalAlloc(GHND, 16), true);
    name(2, "#file2.dcm");
    data.receive("file2.dcm");
    name(3, "#file3.dcm");
    // Asked for but not arrived, which gives cyan. Image 4 has neither arrived nor been marked as
    // requested and stays white.
    change(3).Requested = true;
    name(4, "#file4.dcm");
    name(5, "/data/img5.dcm");
    // Image 5 is looked up under its full path, unchanged, and turns blue like the arrived server
    // file of image 2.
    data.receive("/data/img5.dcm");
    // The active image is marked by red in the middle of its dot; image 4 serves as the
    // counter-check without it.
    change(6).ActiveImage = true;

    drawDots();

    EXPECT_EQ(dot(1), QColor(0, 255, 0));
    EXPECT_EQ(dot(2), QColor(0, 0, 255));
    EXPECT_EQ(dot(3), QColor(0, 255, 255));
    EXPECT_EQ(dot(4), WhiteColour);
    EXPECT_EQ(dot(5), QColor(0, 0, 255));
    EXPECT_TRUE(hasRedCentre(6));
    EXPECT_FALSE(hasRedCentre(4));
    EXPECT_EQ(centre(10), QPoint(110, 20));
    EXPECT_EQ(dot(10), WhiteColour);
    EXPECT_EQ(centre(11), QPoint(20, 30));
    EXPECT_EQ(dot(11), WhiteColour);
    EXPECT_EQ(pixel(image, 20, 40), FrameBackground);   // no third row
    EXPECT_EQ(pixel(image, 130, 20), FrameBackground);  // no eleventh dot in a row

    // Looked up without taking; the names of server files lose their "#";
    // the images in memory are not looked up; misses are requested.
    EXPECT_EQ(data.lookups, (std::vector<std::pair<TQVString, bool>>{{"file2.dcm", false},
                                                                    {"file3.dcm", false},
                                                                    {"file4.dcm", false},
                                                                    {"/data/img5.dcm", false}}));
    // The two names that the data connection didn't have, in image order. Image 3 is among them
    // although it was already marked as requested.
    EXPECT_EQ(control.requested, (std::vector<TQVString>{"file3.dcm", "file4.dcm"}));
}

TEST_F(LoadingDots, WithoutDatabaseOnlyServerFilesAreLookedUp)
{
    const ScopedGlobal<bool> database(UseDatabase, false);
    loadSeries(2);
    name(1, "/data/img1.dcm");
    // The file is there, but without the database a name that has no "#" isn't looked up, so the
    // dot stays white.
    data.receive("/data/img1.dcm");
    name(2, "#file2.dcm");
    drawDots();
    EXPECT_EQ(dot(1), WhiteColour);
    // The single lookup is the one for image 2.
    EXPECT_EQ(data.lookups.size(), 1u);
}

TEST_F(LoadingDots, NothingWithoutAConnectedDataServer)
{
    loadSeries(3);
    store.SetHDO(Slot, 1, GlobalAlloc(GHND, 16), true);
    // The data connection is still up. Losing the control connection alone must suppress the dots,
    // even the one for image 1, whose data is in memory.
    control.connected = false;
    drawDots();
    EXPECT_EQ(dot(1), FrameBackground);
    EXPECT_EQ(dot(2), FrameBackground);

    control.connected = true;
    // Now both connections are up but the server is no longer in the list, so the current server
    // name leads nowhere and again nothing is drawn.
    RemoveIODServer("Dotserver");
    drawDots();
    EXPECT_EQ(dot(1), FrameBackground);
    EXPECT_TRUE(data.lookups.empty());
}

// ---- centred message -------------------------------------------------------------------

TEST_F(ViewerOverStore, CentredMessageIsWhiteAndCentredOnTheTile)
{
    loadSeries(1);
    // The message takes its font from the screen overlay of the image, so face and size are set to
    // known values that the test can measure with.
    change(1).ScreenOverlay = std::make_unique<OverlayLayout>();
    std::strcpy(change(1).ScreenOverlay->FontName, "DejaVu Sans");
    change(1).ScreenOverlay->FontSize = 14;
    const std::string text = "Das Bild kann nicht angezeigt werden";

    // The last argument sets the vertical centre: 300 puts it at row 150, 500 at row 250. The
    // picture stays 300 high, so the position can't come from the surface.
    for (const int32_t reference : {300, 500}) {
        QImage image = canvas(400, 300, BlackColour);
        SIZE size;
        {
            DeviceContext dc(&image);
            // Converts 14 points to pixels, 14 * dpi / 72 rounded, which is 19 at 96 dpi. The
            // minus sign asks for character height, not cell height. The font has to match the one
            // used for the message, or the measured size would be wrong.
            const std::unique_ptr<GdiFont> font =
                CreateFont(-MulDiv(14, ScreenPixelsPerInchY, 72), 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, 0, 0,
                           static_cast<uint32_t>(FontQuality), 0, "DejaVu Sans");
            {
                // The block ends the selection before the message is drawn, so the method has to
                // select its font itself.
                const FontSelection selection(&dc, font.get());
                ASSERT_TRUE(GetTextExtentPoint32(&dc, text, &size));
            }
            viewer->DrawCentredMessage(&dc, 400, text, reference);
        }
        const int32_t x = 200 - size.cx / 2;
        const int32_t y = reference / 2 - size.cy / 2;
        // The limits start inside out, so the first bright pixel sets all four. A maxX that is
        // still -1 afterwards means that no text was found.
        int32_t minX = 400, maxX = -1, minY = 300, maxY = -1;
        for (int32_t py = 0; py < 300; ++py) {
            for (int32_t px = 0; px < 400; ++px) {
                const QColor c(image.pixel(px, py));
                // Faint pixels on the smoothed edges of the letters are left out.
                if (c.red() > 128) {
                    EXPECT_EQ(c.red(), c.blue());   // white, no colour
                    minX = std::min(minX, px);
                    maxX = std::max(maxX, px);
                    minY = std::min(minY, py);
                    maxY = std::max(maxY, py);
                }
            }
        }
        ASSERT_GE(maxX, 0) << "no text drawn";
        // The ink of the letters is not quite as wide as the measured text, so its middle may be
        // up to 3 pixels off.
        EXPECT_NEAR((minX + maxX) / 2.0, 200.0, 3.0);
        EXPECT_GE(minX, x - 1);
        EXPECT_LE(maxX, x + size.cx);
        // The ink must lie within the height of the measured box, which starts half the text
        // height above the centre row.
        EXPECT_GE(minY, y);
        EXPECT_LT(maxY, y + size.cy);
    }
}

// ---- scout list step and modality --------------------------------------------------------

struct StepCase {
    // The scout image number before the step. It may be one that the list doesn't contain, such as
    // 7 or -1; it then stays as it is.
    int32_t number;
    bool forward;
    int32_t expected;
};

class ScoutListStep : public ViewerOverStore, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ScoutListStep, MovesThroughTheListWithWrapAround)
{
    loadSeries(1);
    // The candidates are kept as text on the display record of image 1, while the current choice
    // is a number on the series.
    change(1).ScoutCandidates = {"1", "2", "3", "4", "5"};
    store.GetSerieBilder(Slot)->ScoutImage = GetParam().number;
    viewer->StepImageOrderList(Slot, 0, GetParam().forward);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, GetParam().expected);
}

// The list runs from 1 to 5: forward from 5 wraps to 1, back from 1 wraps to 5, and 3 goes to 4 or
// 2.
INSTANTIATE_TEST_SUITE_P(TileFrames, ScoutListStep,
                         ::testing::Values(StepCase{5, true, 1}, StepCase{1, false, 5}, StepCase{7, true, 7},
                                           StepCase{7, false, 7}, StepCase{3, true, 4}, StepCase{3, false, 2},
                                           StepCase{-1, true, -1}),
                         coordstest::CaseIndexName());

TEST_F(ViewerOverStore, ScoutListEntryThatIsNoNumberChangesNothing)
{
    loadSeries(1);
    // The step from 1 lands on "zwei", which can't be turned into a number, so the old choice must
    // be kept.
    change(1).ScoutCandidates = {"1", "zwei"};
    store.GetSerieBilder(Slot)->ScoutImage = 1;
    viewer->StepImageOrderList(Slot, 0, true);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, 1);
    // An empty list or a series that is not loaded: nothing.
    viewer->StepImageOrderList(Slot + 2, 0, true);
    // An empty list has nothing to step to, and the wrap-around must cope with a length of 0.
    change(1).ScoutCandidates.clear();
    viewer->StepImageOrderList(Slot, 0, false);
    EXPECT_EQ(store.GetSerieBilder(Slot)->ScoutImage, 1);
}

TEST_F(ViewerOverStore, CTOrMRByTheModalityOfImageOne)
{
    // No series is loaded yet, and the answer has to be false without a data record to look at.
    EXPECT_FALSE(viewer->IsCTOrMRSeries());
    loadSeries(2);
    auto modality = [&](int32_t image, const char* text) {
        // strncpy fills the rest of the 16 bytes with zeros, so nothing of a longer earlier text
        // remains.
        std::strncpy(store.GetDataStruct(Slot, image)->Modality, text, 16);
    };
    // Lower case on purpose: the comparison ignores case.
    modality(1, "ct");
    EXPECT_TRUE(viewer->IsCTOrMRSeries());
    modality(1, "MR");
    EXPECT_TRUE(viewer->IsCTOrMRSeries());
    modality(1, "CR");
    // Image 2 says CT while image 1 says CR. The answer is false, so the second image has no say.
    modality(2, "CT");
    EXPECT_FALSE(viewer->IsCTOrMRSeries());
    // The whole text must match; a modality that merely starts with MR doesn't count.
    modality(1, "MRI");
    EXPECT_FALSE(viewer->IsCTOrMRSeries());
}

namespace {

struct StrokeCase {
    const char* name;
    int32_t type;
    // Chooses the method under test: DrawFrameSegments when true, DrawFrameRect when false.
    bool segments;
    int32_t left, top, right, bottom;
};

class FrameStrokesAgain : public FramePicture, public ::testing::WithParamInterface<StrokeCase> {};

// Frames are stroked by the painter the first time and filled from what it
// covered afterwards: a frame drawn again, and one drawn where a clip makes
// the painter stroke it, look the same, also for frames reaching outside.
TEST_P(FrameStrokesAgain, LooksAsThePainterStrokesIt)
{
    const StrokeCase& c = GetParam();
    auto frame = [&](HDC dc) {
        if (c.segments)
            viewer->DrawFrameSegments(dc, c.left, 0, c.type, c.bottom, c.right, c.top);
        else
            viewer->DrawFrameRect(dc, c.left, 0, c.type, c.bottom, c.right, c.top);
    };
    QImage stroked = canvas(40, 40, FrameBackground);
    {
        DeviceContext dc(&stroked);
        // The clip is as large as the picture and cuts nothing off. It is there just to make the
        // painter stroke the frame, which gives the reference.
        dc.Painter().setClipRect(QRect(0, 0, 40, 40));
        frame(&dc);
    }
    // Several rounds on a fresh picture each time, so the first drawing and the later ones, which
    // are filled from the remembered pixels, are all compared with the reference.
    for (int32_t round = 0; round < 3; ++round) {
        image = canvas(40, 40, FrameBackground);
        draw(frame);
        EXPECT_EQ(image, stroked) << "round " << round;
    }
}

// The cases include unequal sides, which would show swapped coordinates. In Outside all four sides
// lie beyond the 40 x 40 picture, so both pictures must stay plain grey.
INSTANTIATE_TEST_SUITE_P(Frames, FrameStrokesAgain,
                         ::testing::Values(StrokeCase{"Base", 0, false, 10, 10, 30, 30},
                                           StrokeCase{"Active", 3, true, 1, 1, 38, 38},
                                           StrokeCase{"Outer", -1, true, 0, 0, 40, 40},
                                           StrokeCase{"White", 4, true, 5, 8, 33, 21},
                                           StrokeCase{"Red", 5, false, 12, 3, 20, 36},
                                           StrokeCase{"Outside", 0, false, -5, -5, 50, 45}),
                         [](const ::testing::TestParamInfo<StrokeCase>& info) { return std::string(info.param.name); });

} // namespace
