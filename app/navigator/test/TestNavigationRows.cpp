// The row drawing of the study trees: series, report and study rows, their
// icons, the thumbnails from the server and from files, the retry timers and
// the error wrap.

#include "NavigationWindowSupport.h"

#include "GdiBlend.h"
#include "GdiDrawing.h"
#include "GlyphResources.h"
#include "NavigationProgramCalls.h"
#include "NavigationRowPainter.h"
#include "QVIconImporter.h"
#include "SkinCalls.h"
#include "StudyTreeGlobals.h"
#include "TElGraphicButton.h"
#include "VclException.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

using navtest::BmpBytes;
using navtest::Keep;
using navtest::Line;
using navtest::LinesMatch;
using navtest::NavigationWindowTest;

namespace {

// Both sizes are in points. At 96 dpi, 14 points become 18.67 pixels, which MulDiv rounds to 19.
constexpr int Small = 12; // DefaultFontSize + TreeSmallFontSizeDiff
constexpr int Big = 14;   // DefaultFontSize + TreeBigFontSizeDiff

// Fixture with one patient and one study in the first tree, on which the tests hang their series
// and report rows. Expected drawings are given as positions relative to L1 (study rows) and L2
// (series and report rows), so the checks follow the tree's own indentation. The kind letters are
// 'P' patient, 'S' study, 's' series and 'r' report.
class NavigationRows : public NavigationWindowTest
{
protected:
    NavigationRows()
    {
        // Parents come first, because each item is added beneath an existing one.
        patient = Add(nullptr, 'P');
        study = Add(patient, 'S');
        L2 = window->ElTree1->TextCellLeft(2);
        L1 = window->ElTree1->TextCellLeft(1);
    }
    // A final thumbnail, so that the row shows its texts without the server.
    TElTreeItem* Series(char kind = 's')
    {
        // The picture has the full 66 by 66 size of a thumbnail cell, and its plain red is easy to
        // find again in the painted row.
        TElTreeItem* item = Add(study, kind);
        auto picture = std::make_unique<QImage>(66, 66, QImage::Format_RGB32);
        picture->fill(Qt::red);
        // Ownership of the picture passes to the item's style.
        item->Styles(0)->SetPicture(std::move(picture));
        // Tag 1 means the picture is final, while 0 means it is still awaited. Left at 0, the next
        // paint would look for a thumbnail itself instead of keeping the red one.
        item->Styles(0)->Tag = 1;
        return item;
    }
    // The cell picture of a glyph as the row drawing makes it.
    static QImage GlyphCell(const char* name)
    {
        // The glyph is fitted into 52 by 52 pixels and placed at 7,7, which leaves an equal margin
        // on both sides: 7 + 52 + 7 = 66.
        QImage cell(66, 66, QImage::Format_RGB32);
        cell.fill(Qt::black);
        QImage glyph = LoadNamedPicture(name);
        // SetSkinBitmapAlpha leaves an alpha of 1 on every pixel, and the conversion to RGB32 then
        // drops it. Without that conversion, drawImage would treat the glyph as almost transparent
        // and leave the cell nearly black.
        SetSkinBitmapAlpha(glyph);
        glyph = glyph.convertToFormat(QImage::Format_RGB32);
        QVIconImporter::FitBitmap(glyph, 52, 52);
        QPainter painter(&cell);
        painter.drawImage(7, 7, glyph);
        return cell;
    }

    // The tree owns its items and frees them when it is cleared, so these are plain borrowed
    // pointers.
    TElTreeItem* patient = nullptr;
    TElTreeItem* study = nullptr;
    int L1 = 0;
    int L2 = 0;
};

TEST_F(NavigationRows, SeriesRowShowsThumbnailAndThreeLines)
{
    TElTreeItem* item = Series();
    Data(item)->SetSeriesNumber("3");
    Data(item)->SetServerName("DATA2");
    Data(item)->SetSeriesDescription("Thorax");
    Data(item)->SetModality("CT");
    Data(item)->SetImageTotal(12);
    const QImage row = Paint(item);
    // This point lies inside the 66 pixel wide thumbnail. The texts start at L2 + 71, five pixels
    // to the right of it.
    EXPECT_EQ(row.pixel(L2 + 10, 10), qRgb(255, 0, 0));
    EXPECT_TRUE(LinesMatch(row, Background(item),
                           {{L2 + 71, 4, "Serie #3         [DATA2]", Small, 100},
                            {L2 + 71, 24, form->GetSeriesCaption(Data(item)), Small, 100},
                            {L2 + 71, 44, "12  Bilder", Small, 100}}));
    // A total of one selects the singular "Bild". An empty server name drops the brackets together
    // with the blanks in front of them.
    Data(item)->SetImageTotal(1);
    Data(item)->SetServerName("");
    EXPECT_TRUE(LinesMatch(Paint(item), Background(item),
                           {{L2 + 71, 4, "Serie #3", Small, 100}, {L2 + 71, 44, "1 Bild", Small, 100}}));
}

TEST_F(NavigationRows, ReportRowShowsDateAndTextOrFormat)
{
    // Unlike Series(), this item gets no picture beforehand, so the first paint has to choose one
    // and mark it final.
    TElTreeItem* item = Add(study, 'r');
    Data(item)->SetReportDate("01.03.2020");
    Data(item)->SetReportFormat("RTF");
    const QImage row = Paint(item);
    // No thumbnail path: the report glyph, final.
    EXPECT_EQ(item->Styles(0)->Tag, 1);
    EXPECT_EQ(*item->Styles(0)->Picture(), GlyphCell("NavReport"));
    EXPECT_TRUE(LinesMatch(row, Background(item),
                           {{L2 + 71, 10, "Befund vom 01.03.2020", Small, 100},
                            {L2 + 71, 38, "Befund im Format RTF", Small, 100}}));
    // A report text takes the place of the format line, at the same height.
    Data(item)->SetReportText("Kein Befund");
    EXPECT_TRUE(LinesMatch(Paint(item), Background(item), {{L2 + 71, 38, "Kein Befund", Small, 100}}));
}

TEST_F(NavigationRows, StudyRowShowsModalityAndTwoLines)
{
    Data(study)->SetModality("MR");
    Data(study)->SetStudyDate("01.03.2020");
    Data(study)->SetStudyTime("10:15:00");
    Data(study)->SetAccessionNumber("A1");
    Data(study)->SetStudyDescription("Knie");
    // The modality is centred by its pixel height in a row 41 pixels high, then raised by one.
    // With 19 pixels that is (41 - 19) / 2 - 1 = 10.
    const int n2 = MulDiv(Big, 96, 72);
    EXPECT_TRUE(LinesMatch(Paint(study), Background(study),
                           {{L1 + 5, (41 - n2) / 2 - 1, "MR", Big, 100},
                            {L1 + 46, 2, " 01.03.2020 10:15:00  (Acc: A1)", Small, 700},
                            {L1 + 46, 20, " Knie", Small, 700}}));
    // A study without an accession number (many files carry none) shows
    // none, not an empty "(Acc: )": the blanks after the time stay blank.
    Data(study)->SetAccessionNumber("");
    EXPECT_TRUE(LinesMatch(Paint(study), Background(study),
                           {{L1 + 46, 2, " 01.03.2020 10:15:00" + std::string(24, ' '), Small, 700}}));
}

struct ArchiveCase
{
    // The name becomes part of the test's name. The two states, the disc number and the request
    // flag are the inputs, and text is what the right column must then show.
    const char* name;
    int archiveStatus;
    int discStatus;
    int discNumber;
    bool requested;
    const char* text;
};

// GoogleTest finds this function through the namespace of ArchiveCase and uses it to print the
// parameter. Without it, a failing case would be reported as a dump of raw bytes.
void PrintTo(const ArchiveCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameter interface is added to the existing fixture because NavigationRows is already a
// test class. Deriving from TestWithParam as well would bring in a second testing::Test base.
class StudyArchiveState : public NavigationRows, public testing::WithParamInterface<ArchiveCase>
{
};

TEST_P(StudyArchiveState, RightColumnNamesTheArchiveState)
{
    const ArchiveCase c = GetParam();
    // Keep holds the changed global only until the end of its scope, so other tests find the old
    // value again. With the eye switched off, only the archive state's text can appear at the
    // right.
    Keep<bool> noEye(ShowAlreadyLoadedStudy, false);
    Data(study)->SetArchiveStatus(c.archiveStatus);
    Data(study)->SetDiscStatus(c.discStatus);
    Data(study)->SetDiscNumber(c.discNumber);
    Data(study)->SetRequested(c.requested);
    Add(study, 'r'); // a report mark that an offline study does not show
    const int tw = window->ElTree1->width();
    const QImage row = Paint(study);
    // The last value, true, marks a right-aligned text: it ends at tw - 22 instead of starting
    // there.
    EXPECT_TRUE(LinesMatch(row, Background(study), {{tw - 22, 2, c.text, Small, 700, true}}));
    // Nothing on line 1 at the right: neither "B." nor a count.
    const QImage background = Background(study);
    // The scanned area, 38 pixels wide and 16 high, ends where a right-aligned "B." on the second
    // line would end. Comparing it with the bare background catches any drawing there, whatever
    // its text.
    for (int x = tw - 60; x < tw - 22; ++x)
        for (int y = 20; y < 36; ++y)
            ASSERT_EQ(row.pixel(x, y), background.pixel(x, y)) << x << "," << y;
}

// The cases also fix the precedence. Disc state 200 names the disc if it has a number (3 gives
// "DISC_3") and reports a missing backup if the number is 0. Without a disc state, the request
// flag decides between "Angefordert" and "Offline".
INSTANTIATE_TEST_SUITE_P(States, StudyArchiveState,
                         testing::Values(ArchiveCase{"Disc", 0, 200, 3, false, "DISC_3"},
                                         ArchiveCase{"NoBackup", 2, 200, 0, false, "Offline - No Backup"},
                                         ArchiveCase{"Requested", 3, 0, 0, true, "Angefordert"},
                                         ArchiveCase{"Offline", 2, 0, 0, false, "Offline"}),
                         [](const testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

TEST_F(NavigationRows, OnlineStudyShowsTheReportMark)
{
    Keep<bool> noEye(ShowAlreadyLoadedStudy, false);
    // No archive or disc state is set here, which is what lets the mark of the report child appear
    // on the second line.
    Add(study, 'r');
    const int tw = window->ElTree1->width();
    EXPECT_TRUE(LinesMatch(Paint(study), Background(study), {{tw - 22, 20, "B.", Small, 700, true}}));
}

// Lines long enough to reach the right column end before its texts, cut
// with an ellipsis: the shown-series count and the report mark stand whole
// beside them, and the lines keep their start.
TEST_F(NavigationRows, TheStudyLinesEndBeforeTheRightColumnsTexts)
{
    Keep<bool> noEye(ShowAlreadyLoadedStudy, false);
    Keep<std::function<TQVString(TElTreeItem*, int32_t*)>> counts(
        NavigationCalls.ShownSeriesText, [](TElTreeItem*, int32_t* shown) {
            if (shown != nullptr)
                *shown = 0;
            return TQVString("(0/4)");
        });
    Add(study, 'r');
    Data(study)->SetStudyDate("01.03.2020");
    Data(study)->SetStudyTime("10:15:00");
    Data(study)->SetAccessionNumber("DEMO-ACC-0001");
    Data(study)->SetStudyDescription("CT Thorax mit Kontrastmittel, Nachuntersuchung");
    // The narrow tree makes both study lines compete with the right column. The width is read only
    // after the resize, since the right-hand positions are counted from it.
    window->ElTree1->resize(360, 400);
    const int tw = window->ElTree1->width();
    // The one-pixel image only gives the row painter something to attach to, so that the text can
    // be measured in the font the row really uses.
    QImage scratch(1, 1, QImage::Format_RGB32);
    const QFontMetrics bold(NavigationRowPainter(scratch).MakeFont(Small, 700));
    // Precondition of the test: the whole first line must reach into the space of the count. If it
    // fitted, the later checks would pass without any cut taking place.
    ASSERT_GT(L1 + 46 + bold.horizontalAdvance(" 01.03.2020 10:15:00  (Acc: DEMO-ACC-0001)"),
              tw - 22 - bold.horizontalAdvance("(0/4)"))
        << "the row is wide enough for the whole line";
    const QImage row = Paint(study);
    const QImage background = Background(study);
    EXPECT_TRUE(LinesMatch(row, background, {{tw - 22, 2, "(0/4)", Small, 700, true}}));
    EXPECT_TRUE(LinesMatch(row, background, {{tw - 22, 20, "B.", Small, 700, true}}));
    // Only the beginning of each line is compared, because the place of the ellipsis depends on
    // the widths of the font in use.
    EXPECT_TRUE(LinesMatch(row, background, {{L1 + 46, 2, " 01.03.2020", Small, 700}}));
    EXPECT_TRUE(LinesMatch(row, background, {{L1 + 46, 20, " CT Thorax", Small, 700}}));
}

// A value with a line break (a study description with CR LF from a foreign
// index) is drawn on its own line of the row, the break as one blank: drawn
// as two lines, it would reach over the line or row above.
TEST_F(NavigationRows, ALineBreakInARowsTextShowsAsOneBlank)
{
    enum class Placed { FromTheLeft, CutWithAnEllipsis, ToTheRight };
    // Draws the text alone on a black canvas and returns the picture together with the measured
    // width. The three placings go through different branches, and each has to treat a break in
    // the same way.
    const auto drawn = [](const TQVString& text, Placed placed) {
        QImage canvas(240, 40, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        NavigationRowPainter painter(canvas);
        painter.SetFont(painter.MakeFont(Small, 700));
        if (placed == Placed::FromTheLeft)
            painter.TextOut(4, 12, text);
        else if (placed == Placed::CutWithAnEllipsis)
            painter.TextOut(4, 12, text, 60);
        else
            painter.TextOutRight(230, 12, text);
        return std::make_pair(canvas, painter.TextWidth(text));
    };
    const struct {
        const char* name;
        // CR LF has to count as a single break: two blanks would shift "Zwei" and make the text
        // wider than "Zeile Zwei".
        const char* text;
    } breaks[] = {{"CR LF", "Zeile\r\nZwei"}, {"LF", "Zeile\nZwei"}, {"CR", "Zeile\rZwei"}};
    for (const auto& broken : breaks) {
        for (Placed placed : {Placed::FromTheLeft, Placed::CutWithAnEllipsis, Placed::ToTheRight}) {
            const auto [oneLine, oneLineWidth] = drawn("Zeile Zwei", placed);
            const auto [shown, width] = drawn(broken.text, placed);
            EXPECT_EQ(shown, oneLine) << broken.name << ", placed " << static_cast<int>(placed);
            // The measured width must treat the break as the drawing does, or a position or cut
            // worked out from it would not fit the drawn text.
            EXPECT_EQ(width, oneLineWidth) << broken.name;
        }
    }
    // The study row as the tree paints it: its second line stays where a
    // description without the break stands.
    Data(study)->SetStudyDescription("Knie links");
    const QImage oneLineRow = Paint(study);
    Data(study)->SetStudyDescription("Knie\r\nlinks");
    EXPECT_EQ(Paint(study), oneLineRow);
}

TEST_F(NavigationRows, LoadedEyeOnlyWhenEverySeriesChildIsLoaded)
{
    // The expected position is worked out from the size of the loaded glyph, so a glyph of another
    // size moves the box along with it.
    const QImage eye = LoadNamedPicture("NavEye2");
    const int tw = window->ElTree1->width();
    // Before any load-position picture: 31 pixels and its width left of the edge.
    const int x = tw - 31 - eye.width();
    const int y = (41 - eye.height()) / 2 + 1;
    const QRect box(x, y, eye.width(), eye.height());
    // The row without the eye, and with the eye blended onto it.
    const auto without = [&] {
        // The eye is switched off only while this one picture is painted. The setting is back when
        // the lambda returns, so the paints outside it may show the eye.
        Keep<bool> off(ShowAlreadyLoadedStudy, false);
        return Paint(study);
    };
    const auto withEye = [&] {
        // The expected picture starts from the real row without the eye and blends the glyph in
        // with the row's own alpha. The glyph is a copy, so the change of its alpha leaves the
        // loaded picture as it was.
        QImage expected = without();
        QImage glyph = eye;
        SetSkinBitmapAlpha(glyph);
        AlphaBlendAt(expected, x, y, glyph, RowGlyphAlpha);
        return expected.copy(box);
    };
    // No children: never.
    EXPECT_EQ(Paint(study).copy(box), without().copy(box));
    TElTreeItem* a = Series();
    TElTreeItem* b = Series();
    // One loaded series out of two is not enough; the eye appears only after the second is loaded
    // too.
    Data(a)->SetLoaded(1);
    EXPECT_EQ(Paint(study).copy(box), without().copy(box));
    Data(b)->SetLoaded(1);
    EXPECT_EQ(Paint(study).copy(box), withEye());
    // Makes sure that the blended eye is visible at all. Otherwise the comparison before it could
    // pass on a row that draws nothing.
    EXPECT_NE(withEye(), without().copy(box));
    // In disc mode the eye stays away even though both series are loaded.
    Keep<bool> disc(DiscMode, true);
    EXPECT_EQ(Paint(study).copy(box), without().copy(box));
}

TEST_F(NavigationRows, BlendOfASkinGlyphAddsAFifthOfItsColour)
{
    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QImage glyph(2, 2, QImage::Format_RGB32);
    glyph.fill(QColor(200, 100, 50));
    {
        // The inner scope ends the painter before the canvas is read.
        NavigationRowPainter painter(canvas);
        painter.BlendGlyph(1, 1, glyph);
    }
    // On black only the glyph's share remains: 200, 100 and 50 become 39, 20 and 10, each close to
    // a fifth. The corner pixel lies outside the glyph and stays black.
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(39, 20, 10));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(NavigationRows, SkinAlphaIsOneOnEveryPixelAndLeavesColours)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    SetSkinBitmapAlpha(picture);
    // An RGB32 picture cannot carry an alpha value, so the format has to change as well.
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(picture.pixel(x, y), qRgba(10, 20, 30, 1));
    // A null picture is accepted and stays null.
    QImage none;
    SetSkinBitmapAlpha(none);
    EXPECT_TRUE(none.isNull());
}

// ---- thumbnails -------------------------------------------------------------------

TEST_F(NavigationRows, SeriesWithoutThumbnailPathShowsNoThumbAndAsksNothing)
{
    TElTreeItem* item = Add(study, 's');
    Paint(item);
    EXPECT_EQ(item->Styles(0)->Tag, 1);
    EXPECT_EQ(*item->Styles(0)->Picture(), GlyphCell("NavNoThumb"));
    // With no path there is nothing to wait for, so neither a query nor a transfer request reaches
    // the archive.
    EXPECT_TRUE(archive.data.asked.empty());
    EXPECT_TRUE(archive.control.added.empty());
}

TEST_F(NavigationRows, MissingThumbnailIsRequestedOnceAndShownAfterTheRetry)
{
    // The value in the item's element is the id under which the row asks the archive for its
    // thumbnail.
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "thumb1"}});
    Data(item)->SetThumbnailPath("thumb1");
    const QImage row = Paint(item);
    EXPECT_EQ(archive.control.added, std::vector<TQVString>{"thumb1"});
    EXPECT_TRUE(Data(item)->IsThumbnailRequested());
    // While the thumbnail is on its way the row keeps a black cell with Tag 0, so later paints go
    // on looking.
    EXPECT_EQ(item->Styles(0)->Tag, 0);
    EXPECT_EQ(row.pixel(L2 + 30, 30), qRgb(0, 0, 0));
    TTimer* timer = window->ThumbnailRetryOf(item);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), TNavigationForm::RetryStartInterval);

    // A second paint asks again without a second request.
    Paint(item);
    EXPECT_EQ(archive.control.added.size(), 1u);
    EXPECT_EQ(window->ThumbnailRetryOf(item), timer);

    // The tick is called directly, so the test does not depend on real time. It ends the timer,
    // and the paint after it fetches the picture and marks it final.
    archive.Put("thumb1", BmpBytes(66, 66, QColor(0, 200, 0)));
    window->RetryThumbnail(timer);
    EXPECT_EQ(window->ThumbnailRetryOf(item), nullptr);
    const QImage shown = Paint(item);
    EXPECT_EQ(item->Styles(0)->Tag, 1);
    EXPECT_EQ(shown.pixel(L2 + 30, 30), qRgb(0, 200, 0));
}

TEST_F(NavigationRows, FilesThatWillNotComeAndBrokenBitmapsShowNoThumb)
{
    devodirtest::OpenedLog log("WARN");
    // These negative handles are answers instead of data. Both mean that waiting is pointless, so
    // the row settles on the glyph at once and arms no timer.
    const std::vector<std::pair<TQVString, HGLOBAL>> answers = {
        {"gone", reinterpret_cast<HGLOBAL>(intptr_t(-1))}, {"empty", reinterpret_cast<HGLOBAL>(intptr_t(-4))}};
    for (const auto& [id, answer] : answers) {
        archive.data.answers[id] = answer;
        TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, id}});
        Paint(item);
        EXPECT_EQ(item->Styles(0)->Tag, 1) << id;
        EXPECT_EQ(*item->Styles(0)->Picture(), GlyphCell("NavNoThumb")) << id;
        EXPECT_EQ(window->ThumbnailRetryOf(item), nullptr);
    }
    archive.Put("junk", "not a bitmap");
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "junk"}});
    // The second paint shows that the broken data is reported only once, although the row is drawn
    // again.
    Paint(item);
    Paint(item);
    EXPECT_EQ(item->Styles(0)->Tag, 1);
    EXPECT_EQ(*item->Styles(0)->Picture(), GlyphCell("NavNoThumb"));
    EXPECT_EQ(log.countStartingWith("[WARN ]", "Thumbnail is no bitmap"), 1u);
}

TEST_F(NavigationRows, WithoutConnectionsTheRowStaysUnpaintedUntilTheyExist)
{
    QVIODServer bare;
    // The lambda captures this pointer by reference, so assigning it later switches the server
    // without installing the call again.
    QVIODServer* current = &bare;
    window->GetIODServerCall = [&](const TQVString&, const TQVString&) { return current; };
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "thumb2"}});
    Data(item)->SetSeriesNumber("1");
    // Without a connection the row is not drawn at all and no retry is armed; painting it again
    // later is what fetches the thumbnail.
    EXPECT_EQ(Paint(item), Background(item));
    EXPECT_EQ(window->ThumbnailRetryOf(item), nullptr);
    current = &archive.server;
    archive.Put("thumb2", BmpBytes(40, 40, QColor(0, 0, 200)));
    const QImage row = Paint(item);
    EXPECT_EQ(item->Styles(0)->Tag, 1);
    EXPECT_NE(row, Background(item));
}

TEST_F(NavigationRows, MediaTreesLoadFilesOrShowTheMediaGlyph)
{
    devodirtest::TempFolder folder("devodir-thumbs");
    const std::string path = folder.path() + "/t.bmp";
    devodirtest::writeFile(path, BmpBytes(66, 66, QColor(250, 250, 0)));
    TElTreeItem* media = Add(nullptr, 'P', window->ElTree4);
    TElTreeItem* mediaStudy = Add(media, 'S', window->ElTree4);
    // In this tree the same element holds a file path instead of an archive id, and the server is
    // not asked.
    TElTreeItem* present = Add(mediaStudy, 's', window->ElTree4, {{0x9911, 0x10B0, path}});
    TElTreeItem* missing = Add(mediaStudy, 's', window->ElTree4, {{0x9911, 0x10B0, folder.path() + "/none.bmp"}});
    TElTreeItem* none = Add(mediaStudy, 's', window->ElTree4);
    const int left = window->ElTree4->TextCellLeft(2);
    EXPECT_EQ(Paint(present).pixel(left + 30, 30), qRgb(250, 250, 0));
    Paint(missing);
    EXPECT_EQ(*missing->Styles(0)->Picture(), GlyphCell("NavNoThumbCD"));
    Paint(none);
    EXPECT_EQ(*none->Styles(0)->Picture(), GlyphCell("NavNoThumbCD"));
    EXPECT_TRUE(archive.data.asked.empty());
}

// A medium's pictures are its own: a picture reached through a link that
// leads out of the folder holding the pictures' folder (a Thumb folder linked
// elsewhere, or a picture that is such a link) is not read, and the log names
// the folder once; links that stay inside the medium are followed.
TEST_F(NavigationRows, MediaPicturesReachedThroughLinksLeadingOutAreNotRead)
{
    namespace fs = std::filesystem;
    devodirtest::TempFolder root("devodir-thumblinks");
    const std::string elsewhere = root.path() + "/elsewhere";
    const std::string medium = root.path() + "/medium";
    fs::create_directories(elsewhere);
    fs::create_directories(medium + "/own/Thumb");
    fs::create_directories(medium + "/linked");
    fs::create_directories(medium + "/inside/pictures");
    // The picture outside the medium is a valid bitmap. If the row shows the glyph, it is because
    // of the link and not because the file is missing or broken.
    devodirtest::writeFile(elsewhere + "/IM1.bmp", BmpBytes(66, 66, QColor(250, 0, 250)));
    devodirtest::writeFile(medium + "/inside/pictures/IM1.bmp", BmpBytes(66, 66, QColor(0, 250, 250)));
    fs::create_directory_symlink(elsewhere, medium + "/linked/Thumb");
    // The target is relative, so it is resolved from the link's own folder and ends at
    // inside/pictures, still within the medium.
    fs::create_directory_symlink("pictures", medium + "/inside/Thumb");
    fs::create_symlink(elsewhere + "/IM1.bmp", medium + "/own/Thumb/IM1.bmp");
    // The colour matters only for shown pictures; the refused ones are recognised by their glyph.
    struct Case
    {
        std::string picture;
        bool shown;
        QRgb colour;
    };
    const std::vector<Case> cases = {
        {medium + "/linked/Thumb/IM1.bmp", false, 0},
        {medium + "/own/Thumb/IM1.bmp", false, 0},
        {medium + "/inside/Thumb/IM1.bmp", true, qRgb(0, 250, 250)},
    };
    devodirtest::LogCapture log;
    TElTreeItem* media = Add(nullptr, 'P', window->ElTree4);
    TElTreeItem* mediaStudy = Add(media, 'S', window->ElTree4);
    const int left = window->ElTree4->TextCellLeft(2);
    for (const Case& c : cases) {
        TElTreeItem* item = Add(mediaStudy, 's', window->ElTree4, {{0x9911, 0x10B0, c.picture}});
        const QImage row = Paint(item);
        if (c.shown)
            EXPECT_EQ(row.pixel(left + 30, 30), c.colour) << c.picture;
        else
            EXPECT_EQ(*item->Styles(0)->Picture(), GlyphCell("NavNoThumbCD")) << c.picture;
    }
    // A second row of the same folder adds no line.
    Paint(Add(mediaStudy, 's', window->ElTree4, {{0x9911, 0x10B0, medium + "/linked/Thumb/IM1.bmp"}}));
    EXPECT_EQ(log.count("Thumbnails: " + medium + "/linked/Thumb leads out of"), 1u) << log.text();
    // Here the folder is real and only the picture is a link, yet the message still names the
    // folder.
    EXPECT_EQ(log.count("Thumbnails: " + medium + "/own/Thumb leads out of"), 1u) << log.text();
    EXPECT_EQ(log.count("Thumbnails: " + medium + "/inside/Thumb"), 0u) << log.text();
}

// ---- retry timers ---------------------------------------------------------------

TEST_F(NavigationRows, HundredPaintsArmOneTimer)
{
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "slow"}});
    const auto timers = [&] {
        int n = 0;
        // The timers are children of the window, so its list of children shows how many exist.
        for (QObject* child : window->children())
            n += dynamic_cast<TTimer*>(child) != nullptr ? 1 : 0;
        return n;
    };
    // The window may own other timers, so only the increase is checked.
    const int before = timers();
    for (int i = 0; i < 100; ++i)
        Paint(item);
    EXPECT_EQ(timers(), before + 1);
    EXPECT_EQ(archive.control.added.size(), 1u);
}

TEST_F(NavigationRows, ClearingTheTreeBeforeTheTickIsSafe)
{
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "slow"}});
    Paint(item);
    // QPointer turns null when the timer is deleted, which a raw pointer could not show.
    QPointer<TTimer> timer = window->ThumbnailRetryOf(item);
    ASSERT_FALSE(timer.isNull());
    window->ElTree1->Items().Clear();
    // Clearing the tree stops the timer at once, while its deletion is deferred. Stopping it first
    // is what keeps a tick from arriving in between.
    EXPECT_FALSE(timer->Enabled());
    // Let the event loop run past the interval: no tick reaches the freed item.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 40)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Deferred deletions wait for an event loop to handle them, so they are sent here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(timer.isNull());
}

TEST_F(NavigationRows, WhileNothingCanBeAskedTheRetryWaitsLongerUpToASecond)
{
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "slow"}});
    Data(item)->SetThumbnailPath("slow");
    Paint(item);
    TTimer* timer = window->ThumbnailRetryOf(item);
    ASSERT_NE(timer, nullptr);
    // A server without connections cannot be asked, so each tick keeps the timer and lengthens its
    // interval.
    QVIODServer bare;
    window->GetIODServerCall = [&](const TQVString&, const TQVString&) { return &bare; };
    std::vector<uint32_t> intervals;
    for (int i = 0; i < 8; ++i) {
        window->RetryThumbnail(timer);
        intervals.push_back(timer->Interval());
    }
    // Each failed attempt doubles the interval up to the limit: after 640 would come 1280, which
    // is cut to 1000 and stays there.
    EXPECT_EQ(intervals, (std::vector<uint32_t>{20, 40, 80, 160, 320, 640, 1000, 1000}));
    EXPECT_TRUE(timer->Enabled());
    // Once the server is there: one ask, the timer ends, the next paint arms a fresh one.
    window->GetIODServerCall = [&](const TQVString&, const TQVString&) { return &archive.server; };
    window->RetryThumbnail(timer);
    EXPECT_EQ(window->ThumbnailRetryOf(item), nullptr);
    Paint(item);
    ASSERT_NE(window->ThumbnailRetryOf(item), nullptr);
    // The fresh timer begins at the start interval again and does not inherit the long wait.
    EXPECT_EQ(window->ThumbnailRetryOf(item)->Interval(), TNavigationForm::RetryStartInterval);
}

// ---- error wrap -------------------------------------------------------------------

TEST_F(NavigationRows, PostDrawErrorsAreLoggedWithTheirKind)
{
    devodirtest::OpenedLog log("ERROR");
    TElTreeItem* item = Add(study, 's', nullptr, {{0x9911, 0x10B0, "t"}});
    // The lambda reads this variable by reference and the loop below counts it up, so each paint
    // of the same row meets a different kind of exception.
    int kind = 0;
    window->GetIODServerCall = [&](const TQVString&, const TQVString&) -> QVIODServer* {
        if (kind == 0)
            throw QVException("qv failed");
        if (kind == 1)
            throw Exception("vcl failed");
        // An int is no exception class, so only a catch-all handler can stop it, and the log has
        // no message text to add.
        throw 42;
    };
    // None of the three exceptions may leave Paint; one that did would end the test here.
    for (kind = 0; kind < 3; ++kind)
        Paint(item);
    EXPECT_TRUE(log.hasStartingWith("[ERROR]", "Post Draw Exception: qv failed"));
    EXPECT_TRUE(log.has("[ERROR]", "Post Draw Exception: vcl failed"));
    EXPECT_TRUE(log.has("[ERROR]", "Post Draw Exception unknown"));
}

} // namespace
