// The cine form "Slide Show" as a person uses it on the open demo study: the
// band's third button of "Allgemein" shows it, the whole form is seen (the
// speed's label, the bar's right end with "500ms" and "Geschwindigkeit
// automatisch"), a speed dragged on its bar is the speed the lung series
// then plays at, Stop ends the playback and Esc closes the form; when it
// stops, the topogram's active scout line stands at the image shown.
// Pictures go to <build>/screenshots/realinput/cine-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace cineinput {

using namespace realinput;

const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);
const std::string CineTitle = "Slide Show";
// The band comes in at the top edge on its first page, "Allgemein"; its
// third button shows the cine form.
const QPoint TopEdge(200, 0);
constexpr size_t CineButtonIndex = 2;
// The Start and Stop buttons' middles lie this far above the bar's top:
// half a button, the speed's label and the gaps.
constexpr int ButtonRowAboveBar = 43;
// The track bar's face: RGB(75, 175, 197).
bool BarFace(QRgb pixel)
{
    return std::abs(qRed(pixel) - 75) < 12 && std::abs(qGreen(pixel) - 175) < 12 && std::abs(qBlue(pixel) - 197) < 12;
}

// The rows of the form where the bar's face runs across most of its width.
struct BarRows {
    int Top = -1;
    int Bottom = -1;
};
BarRows BarIn(const QImage& form)
{
    BarRows bar;
    for (int y = 0; y < form.height(); ++y) {
        int face = 0;
        for (int x = 0; x < form.width(); ++x)
            face += BarFace(form.pixel(x, y)) ? 1 : 0;
        if (face * 2 < form.width())
            continue;
        bar.Top = bar.Top < 0 ? y : bar.Top;
        bar.Bottom = y;
    }
    return bar;
}

// The first number after `label` in the last log line holding it; -1 when
// none.
int LastNumberAfter(const std::string& log, const std::string& label)
{
    const size_t at = log.rfind(label);
    if (at == std::string::npos)
        return -1;
    return std::atoi(log.c_str() + at + label.size());
}

class RealInputCine : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != "none"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    // The band's cine button clicked; where the form then shows.
    std::optional<QRect> showTheCineForm()
    {
        input->moveTo(TopEdge);
        MenuBandPlaces band;
        const bool shown = WaitUntil(
            [&] {
                band = MenuBandOn(display->grab());
                return band.Buttons.size() > CineButtonIndex;
            },
            WaitSeconds);
        EXPECT_TRUE(shown) << "the band shows " << band.Buttons.size()
                           << " buttons: " << SavePicture(display->grab(), "cine-no-band");
        if (!shown)
            return std::nullopt;
        input->click(band.Buttons[CineButtonIndex]);
        std::optional<QRect> form;
        EXPECT_TRUE(WaitUntil([&] { return (form = input->windowTitled(CineTitle)).has_value(); }, WaitSeconds))
            << "no window \"" << CineTitle << "\"" << Stacking(*display) << logTail();
        return form;
    }

    // The lung viewport selected (the one that plays) and the form shown
    // with its bar's face across it: the form's place and the bar's rows;
    // without the bar, a picture of the screen named `noBar`.
    ::testing::AssertionResult shownOnTheLung(std::optional<QRect>& form, BarRows& bar,
                                              const std::string& noBar)
    {
        input->click(OnTheLungImage);
        stillScreen();
        form = showTheCineForm();
        if (!form)
            return ::testing::AssertionFailure() << "no cine form";
        if (!WaitUntil([&] { return (bar = BarIn(display->grab(*form))).Top >= 0; }, WaitSeconds))
            return ::testing::AssertionFailure()
                   << "no speed bar on the form: " << SavePicture(display->grab(), noBar);
        return ::testing::AssertionSuccess();
    }

    // Until the lung viewport has shown `images` images of the playback.
    ::testing::AssertionResult lungPlayed(size_t images)
    {
        std::set<std::string> markers;
        if (WaitUntil(
                [&] {
                    markers.insert(MarkerIn(display->grab(), LungViewport));
                    return markers.size() >= images;
                },
                WaitSeconds))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the lung series did not play: " << markers.size() << " images seen";
    }
};

TEST_F(RealInputCine, TheSlideShowIsSeenWholeAndPlaysAtTheSpeedDraggedOnItsBar)
{
    std::optional<QRect> form;
    BarRows bar;
    ASSERT_TRUE(shownOnTheLung(form, bar, "cine-no-bar"));
    const QImage shown = still(*form);
    const std::string saved = SavePicture(shown, "cine-form");
    // Seen whole: the bar reaches to the form's right margin, not only over
    // its first 263 pixels, and the form's lowest rows are its own face, not
    // the viewer under it.
    int barRight = 0;
    for (int x = 0; x < shown.width(); ++x)
        barRight = BarFace(shown.pixel(x, (bar.Top + bar.Bottom) / 2)) ? x : barRight;
    EXPECT_GE(barRight, shown.width() - 20) << "the bar is cut at " << barRight << " of " << shown.width() << ": "
                                            << saved;

    // The bar's handle at 50 ms of 500 lies near its left end; dragged to
    // two fifths of it, some 200 ms.
    const int barY = form->top() + (bar.Top + bar.Bottom) / 2;
    const int barLeft = form->left() + 10;
    const int barWidth = barRight - 10;
    const QPoint handle(barLeft + barWidth * 50 / 500 + 4, barY);
    const QPoint target(barLeft + barWidth * 2 / 5, barY);
    input->drag(1, handle, target, 20);
    const QImage dragged = still(*form);
    SavePicture(dragged, "cine-form-dragged");

    // Start: the first button of the row above the speed's label, some 43
    // pixels above the bar.
    const int buttonRow = form->top() + bar.Top - ButtonRowAboveBar;
    input->click(QPoint(form->left() + 26, buttonRow));
    ASSERT_TRUE(run->waitForLog("Cine started: ", WaitSeconds))
        << "Start did not play: " << SavePicture(display->grab(), "cine-no-start") << logTail();
    const int interval = LastNumberAfter(run->log(), " every ");
    EXPECT_GT(interval, 120) << "the playback took another speed than the one dragged" << logTail();
    EXPECT_LT(interval, 320) << logTail();
    // A few images played, then Stop (the second button).
    EXPECT_TRUE(lungPlayed(4));
    input->click(QPoint(form->left() + 62, buttonRow));
    ASSERT_TRUE(run->waitForLog("Cine stopped: ", WaitSeconds)) << "Stop did not stop" << logTail();
    // The steps came no faster than the speed set (a busy machine makes
    // them slower, never faster).
    const int apart = LastNumberAfter(run->log(), " steps, ");
    EXPECT_GE(apart, interval * 9 / 10) << logTail();

    // Esc closes the form.
    input->moveTo(form->center());
    input->key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !input->windowTitled(CineTitle).has_value(); }, WaitSeconds))
        << "Esc left the form open: " << SavePicture(display->grab(), "cine-after-esc");
}

// The form's close cross on its caption, from the form's top right corner.
const QPoint CloseCrossFromRight(-37, 8);

struct CloseCase {
    const char* name;
    bool cross;
};

class RealInputCineClose : public RealInputCine, public ::testing::WithParamInterface<CloseCase>
{
};

// The slide show started on the lung series, then its form closed as a
// person closes it, by Esc or its cross: the playback stops with it. It
// stepped on unseen, with nothing left on the screen to stop it.
TEST_P(RealInputCineClose, ClosingTheFormStopsThePlayback)
{
    const CloseCase& c = GetParam();
    std::optional<QRect> form;
    BarRows bar;
    ASSERT_TRUE(shownOnTheLung(form, bar, "cine-close-no-bar"));
    still(*form);
    input->click(QPoint(form->left() + 26, form->top() + bar.Top - ButtonRowAboveBar));
    ASSERT_TRUE(run->waitForLog("Cine started: ", WaitSeconds))
        << "Start did not play: " << SavePicture(display->grab(), "cine-close-no-start") << logTail();
    ASSERT_TRUE(lungPlayed(3));

    if (c.cross) {
        input->click(QPoint(form->left() + form->width(), form->top()) + CloseCrossFromRight);
    } else {
        input->moveTo(form->center());
        input->key("Escape");
    }
    const std::string picture = std::string("cine-closed-by-") + c.name;
    EXPECT_TRUE(WaitUntil([&] { return !input->windowTitled(CineTitle).has_value(); }, WaitSeconds))
        << "the form stayed open: " << SavePicture(display->grab(), picture);
    EXPECT_TRUE(run->waitForLog("Cine stopped: ", WaitSeconds))
        << "the playback ran on after the form closed: " << SavePicture(display->grab(), picture) << logTail();
    // The lung image rests: for two seconds, some twenty steps of the
    // playback, it shows the same image.
    std::string resting;
    ASSERT_TRUE(WaitUntil(
        [&] {
            still(LungViewport);
            return (resting = MarkerIn(display->grab(), LungViewport)) != "none";
        },
        WaitSeconds))
        << "the lung image shows no marker: " << SavePicture(display->grab(), picture);
    EXPECT_FALSE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) != resting; }, 2))
        << "the lung series steps on from " << resting << ": " << SavePicture(display->grab(), picture);
}

INSTANTIATE_TEST_SUITE_P(Closings, RealInputCineClose,
                         ::testing::Values(CloseCase{"escape", false}, CloseCase{"cross", true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// ---- the topogram's scout line when the playback stops ---------------------

// The topogram's image (top left viewport), left of the navigation window.
const QRect TopogramImage(220, 40, 400, 460);

// The scout lines' colours: olive for the first and the last slice's line,
// green for the active one, alone or smoothed into the image under them.
bool ScoutLinePixel(QRgb pixel)
{
    return qBlue(pixel) < qGreen(pixel) - 30 && std::max(qRed(pixel), qGreen(pixel)) > 40;
}

bool ActiveScoutLinePixel(QRgb pixel)
{
    return qGreen(pixel) - qRed(pixel) > 80 && qGreen(pixel) - qBlue(pixel) > 80;
}

// The lines across the topogram, top first, each by the middle of its run
// of pixel rows (a third of whose pixels are line pixels): the plain ones
// and the active one (-1 without it).
struct TopogramLines {
    std::vector<int> Plain;
    int Active = -1;
};

TopogramLines LinesOnTopogram(const QImage& picture)
{
    TopogramLines lines;
    int runStart = -1;
    bool runActive = false;
    for (int y = 0; y <= picture.height(); ++y) {
        int lined = 0;
        int active = 0;
        for (int x = 0; y < picture.height() && x < picture.width(); ++x) {
            lined += ScoutLinePixel(picture.pixel(x, y)) ? 1 : 0;
            active += ActiveScoutLinePixel(picture.pixel(x, y)) ? 1 : 0;
        }
        if (lined > picture.width() / 3) {
            runStart = runStart < 0 ? y : runStart;
            runActive = runActive || active > picture.width() / 3;
            continue;
        }
        if (runStart < 0)
            continue;
        const int middle = (runStart + y - 1) / 2;
        if (runActive)
            lines.Active = middle;
        else
            lines.Plain.push_back(middle);
        runStart = -1;
        runActive = false;
    }
    return lines;
}

// The image number of a marker ("3,17" gives 17); -1 for none.
int MarkedImage(const std::string& marker)
{
    const size_t comma = marker.find(',');
    return comma == std::string::npos ? -1 : std::atoi(marker.c_str() + comma + 1);
}

constexpr int LungImages = 40;

// A drag a person makes on the lung image before playing it: the button
// and how far.
struct LungDrag {
    const char* Name;
    int Button;
    QPoint By;
};

// The topogram shows the first, the last and the active slice's line.
class RealInputCineScoutLine : public RealInputCine, public ::testing::WithParamInterface<LungDrag>
{
protected:
    std::string settings() const override
    {
        return "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\nScoutAllLines=0\r\n";
    }
};

// A drag on the lung image (the window with the right button, the pan with
// the middle one), the pointer then straight to the form's Start, a few
// images played and Stop: the topogram's active line stands at the image
// the lung viewport shows. It stayed at the image the playback started
// from: the released drag counted as running until the pointer next moved
// over the lung image, and no paint meanwhile refreshed the other
// viewports' lines.
TEST_P(RealInputCineScoutLine, TheActiveLineStandsAtTheStoppedImageAfterADrag)
{
    std::optional<QRect> form;
    BarRows bar;
    ASSERT_TRUE(shownOnTheLung(form, bar, "cine-scout-no-bar"));
    const int buttonRow = form->top() + bar.Top - ButtonRowAboveBar;
    const std::string picture = NameInRun(std::string("cine-scout-line-after-") + GetParam().Name);

    // One notch on: the second slice active, the first and the last slices'
    // lines above and below it give the rows of every slice.
    input->moveTo(OnTheLungImage);
    input->wheel(1);
    TopogramLines lines;
    ASSERT_TRUE(WaitUntil(
        [&] {
            lines = LinesOnTopogram(display->grab(TopogramImage));
            return lines.Plain.size() == 2 && lines.Active > lines.Plain[0] && lines.Active < lines.Plain[1];
        },
        WaitSeconds))
        << "the topogram shows " << lines.Plain.size() << " plain lines, the active one at " << lines.Active
        << ": " << SavePicture(display->grab(), picture + "-no-lines") << logTail();
    const double first = lines.Plain[0];
    const double rowsPerImage = (lines.Plain[1] - first) / (LungImages - 1);
    ASSERT_GT(rowsPerImage, 4.0) << "the slices' lines lie too close to tell apart";

    input->drag(GetParam().Button, OnTheLungImage, OnTheLungImage + GetParam().By);
    input->click(QPoint(form->left() + 26, buttonRow));
    ASSERT_TRUE(run->waitForLog("Cine started: ", WaitSeconds))
        << "Start did not play: " << SavePicture(display->grab(), picture + "-no-start") << logTail();
    ASSERT_TRUE(lungPlayed(4));
    input->click(QPoint(form->left() + 62, buttonRow));
    ASSERT_TRUE(run->waitForLog("Cine stopped: ", WaitSeconds)) << "Stop did not stop" << logTail();

    still(LungViewport);
    const int shown = MarkedImage(MarkerIn(display->grab(), LungViewport));
    ASSERT_GE(shown, 1) << "the lung image shows no marker: " << SavePicture(display->grab(), picture);
    const int expected = static_cast<int>(std::lround(first + (shown - 1) * rowsPerImage));
    const bool followed = WaitUntil(
        [&] {
            lines = LinesOnTopogram(display->grab(TopogramImage));
            return std::abs(lines.Active - expected) <= 3;
        },
        WaitSeconds);
    EXPECT_TRUE(followed) << "the lung shows image " << shown << " (line row " << expected
                          << "), the topogram's active line is at row " << lines.Active << ": "
                          << SavePicture(display->grab(), picture) << logTail();
    EXPECT_TRUE(run->logLinesAt("ERROR").empty()) << logTail();
}

INSTANTIATE_TEST_SUITE_P(Drags, RealInputCineScoutLine,
                         ::testing::Values(LungDrag{"window", 3, QPoint(90, 60)},
                                           LungDrag{"pan", 2, QPoint(40, 30)}),
                         [](const ::testing::TestParamInfo<LungDrag>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace cineinput
