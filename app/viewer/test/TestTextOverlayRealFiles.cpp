// The text overlay and the frame counter over real files read into the store:
// CT_small with the shipped layouts shows its CT texts in the corners of a
// single tile, its names as the navigator shows them, or, as a text page,
// only the word that its texts are hidden; the multi-frame dose file counts
// its frames. The painted tile is kept as a picture
// (ct-small-text-overlay.png in <build>/screenshots folder).

#include "../../shell/test/loading/ReadingTestSupport.h"
#include "ReviewPictures.h"

#include "ControllerGlobals.h"
#include "GdiText.h"
#include "SettingsGlobals.h"
#include "ShadowText.h"
#include "TFORM_MAIN.h"
#include "ViewerTestSupport.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using viewertest::ScopedGlobal;

// Must equal the colour that the fixture puts into entry 6 of the screen colours, since count()
// compares exactly.
const QColor RealTextColour(173, 216, 230);

class TextOverlayRealFiles : public viewertest::RealFiles
{
protected:
    static constexpr int32_t Slot = 0;

    // The slot is allocated before the viewer is built and pointed at it. Orientation labels,
    // scale, histogram and switch buttons are turned off so that they add nothing to the corners
    // in which the tests count text pixels.
    TextOverlayRealFiles()
    {
        allocate(Slot, 1);
        viewer = std::make_unique<TFORM_MAIN>(nullptr, world.context(), 0, 0, 512, 512, 1, 0);
        viewer->SeriesSlot = Slot;
        viewer->OrientationLabelsOn = false;
        viewer->ScaleOn = false;
        viewer->HistogramOn = false;
        viewer->SwitchButtonsOn = false;
        ScreenColorSet[6] = RGB(173, 216, 230);
        ScreenColorSet[8] = RGB(0, 0, 0);
    }
    // Members are destroyed in reverse order of declaration, so without this reset the viewer
    // would outlive the scoped globals declared after it. Here it goes first, while those and the
    // store of the base class still exist.
    ~TextOverlayRealFiles() override { viewer.reset(); }

    int32_t count(const QImage& picture, QRect area) const
    {
        // The bottom and right of a QRect are its last row and column, hence the <= in both loops:
        // a box starting at row 384 with a height of 128 ends at row 511.
        int32_t n = 0;
        for (int32_t y = area.top(); y <= area.bottom(); ++y)
            for (int32_t x = area.left(); x <= area.right(); ++x)
                n += picture.pixelColor(x, y) == RealTextColour ? 1 : 0;
        return n;
    }

    std::unique_ptr<TFORM_MAIN> viewer;
    ScopedGlobal<bool> subPixel{SubPixelGlaettung, false};
    ScopedGlobal<bool> cache{UseScrollCache, true};
    ScopedGlobal<int32_t> smallFast{SmoothSmallFast, 17};
    ScopedGlobal<int32_t> smallGood{SmoothSmallGood, 17};
    ScopedGlobal<int32_t> dpi{ScreenPixelsPerInchY, 96};
    ScopedGlobal<int32_t> quality{FontQuality, 3};
    ScopedGlobal<uint32_t> text{colTextAnnotation, RGB(173, 216, 230)};
    ScopedGlobal<ColorSet> colours{ScreenColorSet, ScreenColorSet};
    ScopedGlobal<ColorSet> active{ActiveColorSet, ActiveColorSet};
};

TEST_F(TextOverlayRealFiles, CtSmallShowsItsCtTextsInTheirCorners)
{
    ASSERT_TRUE(useRealLibrary());
    ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    const std::string path = devodirtest::pydicomFile("CT_small.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    // The order matters: the layouts have to be read and the image loaded before this call, after
    // which the image has the screen layout that the test examines.
    world.addOverlayInfo(Slot, 1, false);
    const OverlayLayout& layout = *store.HasDataChange(Slot, 1)->ScreenOverlay;
    ASSERT_NE(std::string(LayoutText(layout.Name)).find("CT_S"), std::string::npos) << LayoutText(layout.Name);

    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    {
        DeviceContext dc(&picture);
        viewer->ShowLeadREP(&dc, 1, 0);
    }
    ASSERT_EQ(viewer->LastPaintOutcome, TFORM_MAIN::PaintOutcome::Painted);
    picture.save(QString::fromStdString(devodirtest::ReviewPicturePath("ct-small-text-overlay.png")));

    // Every corner that holds an entry with a text shows text, and the
    // patient's name is among the texts.
    bool corners[2][2] = {};
    bool name = false;
    for (int32_t k = 0; k < OverlayLayout::MaxEntries && layout.Entries[k].Group != 0 &&
                        layout.Entries[k].Element != 0;
         ++k) {
        const TQVString text = viewer->ComposeOverlayEntryText(layout, k, 512, 512, 1, Slot);
        if (text.empty())
            continue;
        corners[layout.Entries[k].Left][layout.Entries[k].Top] = true;
        name = name || text.find("CompressedSamples") != std::string::npos;
    }
    EXPECT_TRUE(name);
    for (const int32_t left : {0, 1})
        for (const int32_t top : {0, 1}) {
            // Left = 1 and top = 1 gives the box at 0, 0, and both 0 the one at 256, 384. The
            // boxes are 256 by 128, which leaves out the middle rows 128 to 383. The comparison
            // works both ways: a corner without a text must also show no text pixel.
            const QRect box(left == 1 ? 0 : 256, top == 1 ? 0 : 384, 256, 128);
            EXPECT_EQ(count(picture, box) > 0, corners[left][top]) << "left " << left << " top " << top;
        }
}

// A copy of CT_small in UTF-8 whose patient and referring physician carry
// the names given: the line of each in the corner text.
struct ShownNames {
    const char* name;
    const char* patient;
    const char* referrer;
    const char* patientLine;
    const char* referrerLine;
};

class CornerNames : public TextOverlayRealFiles, public ::testing::WithParamInterface<ShownNames>
{
};

TEST_P(CornerNames, ShowTheNamesAsTheNavigatorDoes)
{
    const ShownNames& names = GetParam();
    ASSERT_TRUE(useRealLibrary());
    ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(devodirtest::pydicomFile("CT_small.dcm").c_str()).good());
    DcmDataset& data = *file.getDataset();
    // ISO_IR 192 is the DICOM term for UTF-8. It has to be in the dataset for the umlauts and
    // Japanese characters written below to be read back correctly.
    ASSERT_TRUE(data.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192").good());
    ASSERT_TRUE(data.putAndInsertString(DCM_PatientName, names.patient).good());
    ASSERT_TRUE(data.putAndInsertString(DCM_ReferringPhysicianName, names.referrer).good());
    // The folder object is kept until the end of the test, so the file written into it is there
    // when the loader reads it.
    devodirtest::TempFolder folder("devodir-corner-names");
    const std::string path = folder.file("named.dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    world.addOverlayInfo(Slot, 1, false);
    const OverlayLayout& layout = *store.HasDataChange(Slot, 1)->ScreenOverlay;

    std::vector<std::string> lines;
    for (int32_t k = 0; k < OverlayLayout::MaxEntries && layout.Entries[k].Group != 0; ++k)
        lines.push_back(viewer->ComposeOverlayEntryText(layout, k, 512, 512, 1, Slot));
    // A line must match as a whole, so a prefix or middle name left in the text makes the check
    // fail. The joined list below serves the failure message alone; its brackets make empty lines
    // and trailing blanks visible.
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    std::string all;
    for (const std::string& line : lines)
        all += "[" + line + "]";
    EXPECT_TRUE(has(names.patientLine)) << names.patient << ": " << all;
    EXPECT_TRUE(has(names.referrerLine)) << names.referrer << ": " << all;
}

// DICOM separates the parts of a name by ^ as family, given, middle, prefix and suffix, and its
// alphabetic, ideographic and phonetic groups by =. The shown line keeps family and given name, so
// "Family^Given^Middle^^jun." becomes "Family Given". The alphabetic group comes first; if it is
// empty, as in "=鈴木^一郎", the ideographic one is shown.
INSTANTIATE_TEST_SUITE_P(
    Names, CornerNames,
    ::testing::Values(ShownNames{"WithPrefix", "Wahrheit^Jörg^^Dr.", "Muster^Hans^^Prof.", "Wahrheit Jörg", "Überweiser: Muster Hans"},
                      ShownNames{"IdeographicGroups", "Yamada^Tarou=山田^太郎=やまだ^たろう", "=鈴木^一郎", "Yamada Tarou",
                                 "Überweiser: 鈴木 一郎"},
                      // A name of a prefix alone names no one: the label stands alone.
                      ShownNames{"PrefixAlone", "Family^Given^Middle^^jun.", "^^^Dr.", "Family Given", "Überweiser: "}),
    [](const ::testing::TestParamInfo<ShownNames>& info) { return std::string(info.param.name); });

// A page taken for a scanner's text page shows none of its texts, and says
// so where the patient's name would stand; with the text overlay switched
// off the user hid them and nothing is said.
TEST_F(TextOverlayRealFiles, ATextPageSaysItsTextsAreHidden)
{
    ASSERT_TRUE(useRealLibrary());
    ASSERT_EQ(world.readOverlayLayouts((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string()), 0);
    ASSERT_EQ(world.loader->BildInSpeicher(devodirtest::pydicomFile("CT_small.dcm").string(), false, Slot, 1, false),
              0);
    world.addOverlayInfo(Slot, 1, false);
    const auto painted = [&] {
        QImage picture(512, 512, QImage::Format_RGB32);
        picture.fill(QColor(1, 2, 3));
        DeviceContext dc(&picture);
        viewer->FreePaintDC();
        viewer->ShowLeadREP(&dc, 1, 0);
        return picture;
    };
    const QRect nameCorner(0, 0, 256, 64);
    const QRect studyCorner(0, 384, 256, 128);
    // The normal picture is the yardstick. Both corners must hold text at first, or the later
    // finding that the study corner is empty would prove nothing.
    const int32_t shown = count(painted(), nameCorner);
    ASSERT_GT(shown, 0);
    ASSERT_GT(count(painted(), studyCorner), 0);

    store.GetDataChange(Slot, 1)->DoseReport = true;
    const QImage page = painted();
    page.save(QString::fromStdString(devodirtest::ReviewPicturePath("text-page-texts-hidden.png")));
    const int32_t note = count(page, nameCorner);
    EXPECT_GT(note, 0) << "the tile does not say that its texts are hidden";
    // A different number of text pixels shows that the name has given way to another text, which a
    // count above zero alone would not tell.
    EXPECT_NE(note, shown);
    EXPECT_EQ(count(page, studyCorner), 0);

    // The image is still marked as a text page here, so the note disappears because of the switch
    // alone.
    viewer->OverlayTextOn = false;
    EXPECT_EQ(count(painted(), nameCorner), 0);
}

TEST_F(TextOverlayRealFiles, TheDoseFileCountsItsFrames)
{
    ASSERT_TRUE(useRealLibrary());
    const std::string path = devodirtest::pydicomFile("rtdose.dcm").string();
    ASSERT_EQ(world.loader->BildInSpeicher(path, false, Slot, 1, false), 0);
    ASSERT_EQ(store.HasDataChange(Slot, 1)->FrameCount, 15);

    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    DeviceContext dc(&picture);
    const std::unique_ptr<GdiFont> font = CreateFont(-14, 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                                     CLIP_DEFAULT_PRECIS, 3, DEFAULT_PITCH, "DejaVu Sans");
    dc.State.Font = font->Font;
    dc.State.BkMode = TRANSPARENT;
    ActiveColorSet[6] = RGB(173, 216, 230);
    TFORM_MAIN::TilePaint paint;
    paint.Dc = &dc;
    paint.Series = Slot;
    paint.Image = 1;
    // The frame index counts from 0 and the text from 1, so index 3 of 15 frames must read "4/15".
    paint.Frame = 3;
    paint.W = 512;
    paint.H = 512;
    paint.Font = font.get();
    viewer->PaintFrameCounter(paint);

    QImage expected(512, 512, QImage::Format_RGB32);
    expected.fill(QColor(1, 2, 3));
    {
        DeviceContext other(&expected);
        other.State.Font = font->Font;
        other.State.BkMode = TRANSPARENT;
        // With centred alignment, x is the middle of the text, so 256 centres it in the 512 pixels
        // of the tile. Its top lies one text height plus 6 pixels below the upper edge. The
        // pictures are compared as a whole, so the shadow has to match too.
        other.State.TextAlign = TA_CENTER | TA_TOP;
        const int32_t h = viewer->TextHeightInFont("Multiframe: 4/15", font.get());
        ShadowTextOut(&other, 256, h + 6, "Multiframe: 4/15", RGB(173, 216, 230), false);
    }
    EXPECT_EQ(picture, expected);
}

} // namespace
