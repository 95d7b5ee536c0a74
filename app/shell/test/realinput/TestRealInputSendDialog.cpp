// "Original senden" opened from a viewer (Ctrl+M) starts on the page the
// shown study came from (the demo's folder lands on "Downloads") with that
// study and its series ticked, so that "Senden" sends what the user looks
// at. Pictures go to <build>/screenshots/realinput/send-dialog-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace senddialoginput
{

using namespace realinput;

const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);

// A check box of the dialog's study tree as the screen shows it: a light
// square frame around a dark inside (not ticked) or a light inside with
// the dark tick.
struct CheckBox {
    QRect place;
    bool ticked = false;
};

bool Light(const QImage& picture, int x, int y)
{
    return qGray(picture.pixel(x, y)) >= 190;
}

// The check boxes in an area of the screen, top to bottom: the light blobs
// of a box's size whose four edges are light lines (which no letter has).
std::vector<CheckBox> CheckBoxesIn(const QImage& screen, const QRect& area)
{
    std::vector<CheckBox> boxes;
    std::vector<char> seen(size_t(area.width()) * size_t(area.height()), 0);
    auto index = [&](int x, int y) { return size_t(y - area.top()) * size_t(area.width()) + size_t(x - area.left()); };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (seen[index(x, y)] || !Light(screen, x, y))
                continue;
            QRect blob(x, y, 1, 1);
            std::vector<QPoint> open{QPoint(x, y)};
            seen[index(x, y)] = 1;
            while (!open.empty()) {
                const QPoint at = open.back();
                open.pop_back();
                blob = blob.united(QRect(at, QSize(1, 1)));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = at + step;
                    if (area.contains(next) && !seen[index(next.x(), next.y())] && Light(screen, next.x(), next.y())) {
                        seen[index(next.x(), next.y())] = 1;
                        open.push_back(next);
                    }
                }
            }
            if (blob.width() < 9 || blob.width() > 20 || std::abs(blob.width() - blob.height()) > 2)
                continue;
            auto lightShare = [&](QPoint from, QPoint step, int count) {
                int light = 0;
                for (int i = 0; i < count; ++i)
                    light += Light(screen, from.x() + step.x() * i, from.y() + step.y() * i) ? 1 : 0;
                return double(light) / count;
            };
            const bool framed = lightShare(blob.topLeft(), QPoint(1, 0), blob.width()) > 0.8 &&
                                lightShare(blob.bottomLeft(), QPoint(1, 0), blob.width()) > 0.8 &&
                                lightShare(blob.topLeft(), QPoint(0, 1), blob.height()) > 0.8 &&
                                lightShare(blob.topRight(), QPoint(0, 1), blob.height()) > 0.8;
            if (!framed)
                continue;
            const QRect inside = blob.adjusted(2, 2, -2, -2);
            int light = 0;
            for (int iy = inside.top(); iy <= inside.bottom(); ++iy)
                for (int ix = inside.left(); ix <= inside.right(); ++ix)
                    light += Light(screen, ix, iy) ? 1 : 0;
            boxes.push_back({blob, light * 3 > inside.width() * inside.height()});
        }
    }
    return boxes;
}

std::string Ticks(const std::vector<CheckBox>& boxes)
{
    std::string text;
    for (const CheckBox& box : boxes)
        text += box.ticked ? 'x' : 'o';
    return text;
}

class RealInputSendDialog : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) == "3,1"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }
};

// The tree shows the patient, the study and its four series: the study and
// its series are ticked, the patient (who may have other studies) is not.
TEST_F(RealInputSendDialog, CtrlMInTheViewerTicksTheShownStudyAndItsSeries)
{
    input->click(OnTheLungImage);
    input->key("ctrl+m");
    std::optional<QRect> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = input->windowTitled("Original senden")).has_value(); }, WaitSeconds))
        << "no window \"Original senden\"" << Stacking(*display) << logTail();
    // The study tree is the dialog's left half, below its caption and the
    // source's list.
    const QRect tree(dialog->left(), dialog->top() + 90, dialog->width() / 2, dialog->height() - 160);
    std::vector<CheckBox> boxes;
    const bool shown = WaitUntil([&] { return (boxes = CheckBoxesIn(grab(), tree)).size() == 6; }, WaitSeconds);
    const QImage screen = stillScreen();
    SavePicture(screen, "send-dialog-ticks-" + WindowManagerOfRun());
    ASSERT_TRUE(shown) << "the tree shows " << boxes.size() << " check boxes";
    boxes = CheckBoxesIn(screen, tree);
    EXPECT_EQ("oxxxxx", Ticks(boxes)) << "patient, study and four series, x ticked" << logTail();
}

} // namespace senddialoginput
