// The print window at the text sizes the settings offer: every text whole in
// its control, every control inside its group and the window, none on
// another; at the sizes its design holds, every control where it always was
// (the print checks click those places).

#include "../../ui/test/FormLayoutCheck.h"
#include "PrintWindowTestSupport.h"

#include "TzColorBtn.h"

#include <gmock/gmock.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using printtest::PrintWindowFixture;

// The text sizes the settings' slider offers; 14 is the program's default.
constexpr std::array<int32_t, 7> OfferedTextSizes{10, 12, 14, 16, 18, 20, 22};
constexpr int32_t DefaultTextSize = 14;

std::string placeText(const QRect& place)
{
    return std::to_string(place.x()) + "," + std::to_string(place.y()) + " " + std::to_string(place.width()) +
           "x" + std::to_string(place.height());
}

// What cuts the control's text in its font, if anything.
std::optional<std::string> cutText(const QWidget* control)
{
    const QFontMetrics metrics(control->font());
    const auto cut = [&](const QString& text, const QRect& room) -> std::optional<std::string> {
        if (metrics.horizontalAdvance(text) > room.width())
            return "cuts \"" + text.toStdString() + "\" at its sides";
        if (metrics.height() > room.height())
            return "cuts \"" + text.toStdString() + "\" at its top and bottom";
        return std::nullopt;
    };
    if (const auto* button = dynamic_cast<const TzColorBtn*>(control))
        // Drawn in the middle of the face, inside its one-pixel edge.
        return cut(QString::fromStdString(button->Caption()), button->rect().adjusted(1, 1, -1, -1));
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // The text stands in the middle of the whole height, also while
        // the list is empty.
        field.setTop(0);
        field.setHeight(combo->height());
        if (metrics.height() > field.height())
            return "is lower than its text";
        for (int32_t i = 0; i < combo->count(); ++i)
            if (auto fault = cut(combo->itemText(i), field))
                return fault;
        return std::nullopt;
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return cut(edit->text(), edit->rect());
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return cut(label->text(), label->rect());
    if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
        if (radio->width() < radio->sizeHint().width() || radio->height() < metrics.height())
            return "cuts \"" + radio->text().toStdString() + "\"";
    }
    return std::nullopt;
}

// The inside of the white frames named, from the first's top line to the
// last's bottom line.
QRect insideOf(const TImagePrinter& window, int32_t topLine, int32_t leftSide, int32_t rightSide,
               int32_t bottomLine)
{
    const auto frame = [&window](int32_t n) {
        const auto* line = window.findChild<QWidget*>(QStringLiteral("Panel%1").arg(n));
        return line != nullptr ? line->geometry() : QRect();
    };
    return QRect(QPoint(frame(leftSide).right() + 1, frame(topLine).bottom() + 1),
                 QPoint(frame(rightSide).left() - 1, frame(bottomLine).top() - 1));
}

// One line per fault a person sees on the window: a text cut in its
// control, a control out of its group, under the skin's caption or out of
// the window, two controls on one another.
std::vector<std::string> layoutFaults(const TImagePrinter& w)
{
    // The groups: the grid, the templates, the pages' buttons and the copy
    // count between the two lines, the printer below the lower line.
    const QRect grid = insideOf(w, 1, 2, 3, 4);
    const QRect templates = insideOf(w, 5, 6, 7, 8);
    const QRect column(QPoint(0, SkinTitleSize), QPoint(grid.right(), w.height() - 1));
    const auto* line9 = w.findChild<QWidget*>(QStringLiteral("Panel9"));
    const auto* line10 = w.findChild<QWidget*>(QStringLiteral("Panel10"));
    const QRect pages(QPoint(0, line9->geometry().bottom() + 1), QPoint(grid.right(), line10->y() - 1));
    const QRect printer(QPoint(0, line10->geometry().bottom() + 1), column.bottomRight());
    const std::vector<std::pair<const QWidget*, QRect>> controls{
        {w.Label1, grid},          {w.zcComboBox3, grid},   {w.rbVorPor, grid},
        {w.rbVorLan, grid},        {w.Label2, templates},   {w.zcComboBox2, templates},
        {w.btnVorEdit, templates}, {w.btnNeueSeite, pages}, {w.btnSeiteL, pages},
        {w.btnReset, pages},       {w.edCopyCount, pages},  {w.Label26, pages},
        {w.PrinterList, printer},  {w.BtnPrint, printer},   {w.ElPageControl1, w.rect()}};
    std::vector<std::string> faults;
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& [control, group] = controls[i];
        const std::string name = uitest::ControlNameOf(control) + " at " + placeText(control->geometry());
        if (const std::optional<std::string> cut = cutText(control))
            faults.push_back(name + " " + *cut);
        if (!group.contains(control->geometry()))
            faults.push_back(name + " leaves its group " + placeText(group));
        if (control->y() < SkinTitleSize)
            faults.push_back(name + " lies under the caption");
        for (size_t j = 0; j < i; ++j)
            if (controls[j].first->geometry().intersects(control->geometry()))
                faults.push_back(uitest::ControlNameOf(controls[j].first) + " and " + name + " overlap");
    }
    return faults;
}

// Every control's place as the window's design has it at the default text
// size.
const std::map<std::string, QRect> DesignPlaces{
    {"ImagePrinter", QRect(0, 0, 1081, 784)},  {"ElPageControl1", QRect(356, 44, 701, 727)},
    {"zcComboBox3", QRect(39, 77, 289, 21)},   {"zcComboBox2", QRect(38, 275, 289, 21)},
    {"PrinterList", QRect(24, 637, 303, 21)},  {"btnVorEdit", QRect(176, 326, 145, 36)},
    {"btnNeueSeite", QRect(23, 460, 145, 36)}, {"btnSeiteL", QRect(174, 460, 145, 36)},
    {"btnReset", QRect(23, 502, 145, 36)},     {"BtnPrint", QRect(176, 685, 145, 36)},
    {"edCopyCount", QRect(24, 582, 42, 21)}};

// The white frames' places at the default text size: their top edge below
// the skin's caption.
const std::array<QRect, 10> DesignFrames{
    QRect(20, 34, 320, 2),  QRect(20, 34, 2, 126),  QRect(338, 34, 2, 126),  QRect(20, 158, 320, 2),
    QRect(20, 218, 320, 2), QRect(20, 218, 2, 160), QRect(338, 218, 2, 160), QRect(20, 376, 320, 2),
    QRect(20, 440, 320, 2), QRect(20, 620, 320, 2)};
// The texts' and orientation buttons' top left corners; their sizes follow
// their texts.
const std::map<std::string, QPoint> DesignCorners{{"Label1", QPoint(48, 47)},
                                                  {"Label2", QPoint(48, 234)},
                                                  {"Label26", QPoint(80, 585)},
                                                  {"rbVorPor", QPoint(70, 118)},
                                                  {"rbVorLan", QPoint(184, 118)}};

using PrintWindowTextSize = PrintWindowFixture;

// At the largest text size the grid list was cut at its top, "Landscape"
// ran out of its group and the buttons read "orlagen Edit" and
// "urücksetze": every text is whole now at every size, inside its group.
TEST_F(PrintWindowTextSize, EveryTextIsWholeInsideItsGroupAtEveryTextSize)
{
    for (int32_t points : OfferedTextSizes) {
        SCOPED_TRACE("text size " + std::to_string(points));
        uitest::ProgramFontSize size(points);
        TImagePrinter window(nullptr);
        EXPECT_EQ(layoutFaults(window), std::vector<std::string>{});
        EXPECT_LE(window.width(), 1920);
        EXPECT_LE(window.height(), 1080);
    }
}

// Up to the default text size the design holds every text: every control
// keeps its place and size, the labels and the orientation buttons theirs
// beside and above them.
TEST_F(PrintWindowTextSize, UpToTheDefaultSizeEveryControlKeepsItsDesignPlace)
{
    for (int32_t points : OfferedTextSizes) {
        if (points > DefaultTextSize)
            continue;
        SCOPED_TRACE("text size " + std::to_string(points));
        uitest::ProgramFontSize size(points);
        TImagePrinter window(nullptr);
        for (const auto& [name, place] : DesignPlaces) {
            const QWidget* control =
                name == "ImagePrinter" ? &window : window.findChild<QWidget*>(QString::fromStdString(name));
            ASSERT_NE(control, nullptr) << name;
            EXPECT_EQ(placeText(control->geometry()), placeText(place)) << name;
        }
        for (const auto& [name, corner] : DesignCorners)
            EXPECT_EQ(window.findChild<QWidget*>(QString::fromStdString(name))->pos(), corner) << name;
        // Below the default the skin's caption is lower, and so is the
        // frames' top edge.
        if (points == DefaultTextSize)
            for (size_t i = 0; i < DesignFrames.size(); ++i) {
                const QString frame = QStringLiteral("Panel%1").arg(i + 1);
                EXPECT_EQ(placeText(window.findChild<QWidget*>(frame)->geometry()),
                          placeText(DesignFrames[i]))
                    << frame.toStdString();
            }
    }
}

} // namespace
