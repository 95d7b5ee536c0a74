/*
 * Builds the faces of the template editors and stretches them to the current font.
 * EditorControlMaker places controls at designed pixel positions below the caption and records
 * them through made(), so their geometry at that moment is the design. EditorTextFit copies those
 * places once, and each Fit() measures the texts, derives one factor across and one down, and lays
 * everything out from the copied places again. The page panel is handled apart from the column: it
 * is moved sideways but keeps its size. The widgets belong to their parent form, and the lists
 * hold QPointers that turn null when a widget is destroyed.
 */
#include "TemplateEditorControls.h"

#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int32_t EditorGroupLeft = 12;
constexpr int32_t EditorGroupWidth = 336;
// Group() draws its strips this thick, and Fit() recognises a frame line by a side no larger than
// this, so both must use the same value.
constexpr int32_t EditorFrameLine = 2;

// The panel of the page: its colour, then the two bevels at its edge.
class BevelPanel : public TPanel
{
public:
    using TPanel::TPanel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base paints first, as its background would otherwise cover the bevels.
        TPanel::paintEvent(event);
        QPainter painter(this);
        // The last pixel is at width - 1: a panel of 640 gets its outer lines at 0 and 639, the
        // inner ones at 1 and 638.
        const int32_t r = width() - 1;
        const int32_t b = height() - 1;
        const auto bevel = [&](int32_t inset, const QColor& topLeft, const QColor& bottomRight) {
            painter.setPen(topLeft);
            painter.drawLine(inset, inset, r - inset, inset);
            painter.drawLine(inset, inset, inset, b - inset);
            painter.setPen(bottomRight);
            painter.drawLine(inset, b - inset, r - inset, b - inset);
            painter.drawLine(r - inset, inset, r - inset, b - inset);
        };
        // Lowered outside, raised inside.
        bevel(0, QColor(64, 64, 64), Qt::white);
        bevel(1, Qt::white, QColor(64, 64, 64));
    }
};

// Works on a copy of the palette, so the control's other colours stay as they are.
void whiteText(QWidget* control)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    control->setPalette(palette);
}

QWidget* whiteStrip(QWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* strip = new QWidget(parent);
    strip->setGeometry(x, y, w, h);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Qt::white);
    strip->setPalette(palette);
    // A plain child widget does not paint its Window colour by itself; without this the strip
    // would be invisible.
    strip->setAutoFillBackground(true);
    return strip;
}

// Room around a button's caption and a list's text, and beside a label.
constexpr int32_t CaptionPadding = 8;
// Kept free between a label and the control to its right when the label's room is measured.
constexpr int32_t LabelGap = 4;
constexpr int32_t EditPadding = 6;
// The editors grow at most so far, whatever a control asks: the largest
// text size needs less than twice the design.
constexpr double LargestFactor = 2.5;

} // namespace

// The four strips lie inside the given height, so a group at y 10 with height 100 ends at y 110
// below the caption. They are separate widgets rather than one frame, which leaves the inside
// uncovered and lets Fit() stretch each one along its length.
void EditorControlMaker::Group(const char* title, int32_t y, int32_t height)
{
    const int32_t top = m_top + y;
    made(whiteStrip(m_form, EditorGroupLeft, top, EditorGroupWidth, EditorFrameLine));
    made(whiteStrip(m_form, EditorGroupLeft, top + height - EditorFrameLine, EditorGroupWidth, EditorFrameLine));
    made(whiteStrip(m_form, EditorGroupLeft, top, EditorFrameLine, height));
    made(whiteStrip(m_form, EditorGroupLeft + EditorGroupWidth - EditorFrameLine, top, EditorFrameLine, height));
    auto* heading = made(new QLabel(QString::fromUtf8(title), m_form));
    QFont font = heading->font();
    // Bold text is wider, so the font has to be set before adjustSize() measures the heading.
    font.setBold(true);
    heading->setFont(font);
    whiteText(heading);
    heading->move(EditorGroupLeft + 10, top + 6);
    heading->adjustSize();
}

void EditorControlMaker::Label(const char* text, int32_t x, int32_t y)
{
    auto* label = made(new QLabel(QString::fromUtf8(text), m_form));
    whiteText(label);
    label->move(x, m_top + y);
    label->adjustSize();
}

TRadioButton* EditorControlMaker::Radio(const char* name, const char* text, int32_t x, int32_t y, int32_t width)
{
    auto* button = made(new TRadioButton(m_form));
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    whiteText(button);
    button->setGeometry(x, m_top + y, width, 22);
    return button;
}

TCheckBox* EditorControlMaker::Check(const char* name, const char* text, int32_t x, int32_t y, int32_t width)
{
    auto* box = made(new TCheckBox(m_form));
    box->setObjectName(name);
    box->setText(QString::fromUtf8(text));
    whiteText(box);
    box->setGeometry(x, m_top + y, width, 22);
    return box;
}

TEdit* EditorControlMaker::Edit(const char* name, int32_t x, int32_t y, int32_t width)
{
    auto* edit = made(new TEdit(m_form));
    edit->setObjectName(name);
    edit->setGeometry(x, m_top + y, width, 24);
    return edit;
}

TzColorBtn* EditorControlMaker::Button(const char* name, const char* caption, int32_t x, int32_t y, int32_t width)
{
    auto* button = made(new TzColorBtn(m_form));
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(x, m_top + y, width, 28);
    return button;
}

TzComboBox* EditorControlMaker::Combo(const char* name, int32_t x, int32_t y, int32_t width)
{
    auto* box = made(new TzComboBox(m_form));
    box->setObjectName(name);
    box->setGeometry(x, m_top + y, width, 24);
    return box;
}

TPanel* EditorControlMaker::PagePanel()
{
    auto* panel = new BevelPanel(m_form);
    panel->setObjectName("PagePanel");
    panel->SetColor(QColor(128, 128, 128));
    panel->setGeometry(EditorPagePanelLeft, m_top + EditorPagePanelGap, EditorPagePanelSize, EditorPagePanelSize);
    return panel;
}

// The control must already stand at its designed place, in form coordinates with the caption
// included, before an EditorTextFit is built from the list.
void EditorControlMaker::Adopt(QWidget* control)
{
    made(control);
}

// Build this after all controls are placed and before anything stretches them: the geometry copied
// here is the base of every later Fit(). The page is left out of the list because it follows other
// rules.
EditorTextFit::EditorTextFit(QWidget* form, int32_t top, QSize designed,
                             const std::vector<QPointer<QWidget>>& controls, QWidget* page)
    : m_form(form), m_top(top), m_designed(designed), m_page(page),
      m_pagePlace(page != nullptr ? page->geometry() : QRect())
{
    for (const QPointer<QWidget>& control : controls)
        if (control != nullptr && control != page)
            m_controls.emplace_back(control, control->geometry());
}

std::pair<double, double> EditorTextFit::neededFactors() const
{
    double across = 1.0;
    double down = 1.0;
    const auto needAcross = [&across](int32_t needed, int32_t room) {
        // No room means nothing to compare with, and it avoids a division by zero.
        if (room > 0)
            across = std::max(across, static_cast<double>(needed) / room);
    };
    const auto needDown = [&down](int32_t needed, int32_t room) {
        if (room > 0)
            down = std::max(down, static_cast<double>(needed) / room);
    };
    for (const auto& [control, place] : m_controls) {
        if (control == nullptr || control->isHidden())
            continue;
        const QFontMetrics metrics(control->font());
        if (qobject_cast<const QCheckBox*>(control) != nullptr || qobject_cast<const QRadioButton*>(control) != nullptr) {
            // The size hint covers the indicator and its spacing as well as the text.
            needAcross(control->sizeHint().width(), place.width());
            needDown(metrics.height(), place.height());
        } else if (const auto* button = dynamic_cast<const TzColorBtn*>(control.data())) {
            needAcross(metrics.horizontalAdvance(QString::fromStdString(button->Caption())) + CaptionPadding,
                       place.width());
            needDown(metrics.height() + CaptionPadding / 2, place.height());
        } else if (const auto* box = qobject_cast<const QComboBox*>(control)) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            // What the style takes from the box's width for arrow and frame. A text of 90 with 24
            // for these and 8 padding needs 122; in a place of 100 that gives 1.22.
            const int32_t arrow = box->width() - field.width();
            // A font list holds every font of the machine: only its choice counts.
            const bool fonts = qobject_cast<const QFontComboBox*>(control) != nullptr;
            for (int32_t i = 0; i < box->count(); ++i)
                if (!fonts || i == box->currentIndex())
                    needAcross(metrics.horizontalAdvance(box->itemText(i)) + arrow + CaptionPadding, place.width());
            needDown(metrics.height() + EditPadding, place.height());
        } else if (qobject_cast<const QLineEdit*>(control) != nullptr) {
            // Only the height counts, since a line edit scrolls text that is too long.
            needDown(metrics.height() + EditPadding, place.height());
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            // A label's room reaches to the next control on its line (the
            // one its middle crosses).
            const int32_t middle = place.center().y();
            // Zero stands for "no neighbour found yet"; if it stays so, needAcross() ignores the
            // label.
            int32_t room = 0;
            for (const auto& [other, otherPlace] : m_controls) {
                if (other == nullptr || other == control || otherPlace.left() <= place.left() ||
                    otherPlace.bottom() < middle || otherPlace.top() > middle)
                    continue;
                // The smallest gap wins. A label at x 24 with an edit at x 120 has 120 - 24 - 4 =
                // 92 pixels. A group's right frame strip crosses the line too, so it also limits a
                // label.
                const int32_t gap = otherPlace.left() - place.left() - LabelGap;
                room = room == 0 ? gap : std::min(room, gap);
            }
            needAcross(label->sizeHint().width(), room);
        }
    }
    return {std::min(across, LargestFactor), std::min(down, LargestFactor)};
}

// Starts from the designed places, not the current ones, so repeated calls do not add up and a
// smaller font brings the column back to its design. Hidden controls are not measured but are
// still placed, and so fit when shown later.
void EditorTextFit::Fit()
{
    std::tie(m_across, m_down) = neededFactors();
    const double f = m_across;
    const double fd = m_down;
    const auto scaled = [f](int32_t v) { return static_cast<int32_t>(std::lround(v * f)); };
    const auto scaledDown = [fd](int32_t v) { return static_cast<int32_t>(std::lround(v * fd)); };
    int32_t bottom = 0;
    for (const auto& [control, place] : m_controls) {
        if (control == nullptr)
            continue;
        // The frame lines keep their width.
        const bool line = qobject_cast<QLabel*>(control) == nullptr && (place.width() <= EditorFrameLine ||
                                                                        place.height() <= EditorFrameLine);
        // The caption does not grow, so only the distance below it is scaled: with a caption of 30
        // and a factor of 1.5, a control at y 130 moves to 30 + 150 = 180. A strip of 336 x 2
        // becomes longer but stays 2 high.
        const QRect fitted(scaled(place.x()), m_top + scaledDown(place.y() - m_top),
                           line && place.width() <= EditorFrameLine ? place.width() : scaled(place.width()),
                           line && place.height() <= EditorFrameLine ? place.height() : scaledDown(place.height()));
        // A label keeps the size of its text.
        if (qobject_cast<QLabel*>(control) != nullptr)
            control->setGeometry(QRect(fitted.topLeft(), f > 1.0 || fd > 1.0 ? control->sizeHint() : place.size()));
        else
            control->setGeometry(fitted);
        // QRect::bottom() is the last row inside, hence the 1 to get the edge below it.
        bottom = std::max(bottom, control->geometry().bottom() + 1);
    }
    QSize size = m_designed;
    if (m_page != nullptr) {
        // Only the left edge follows the factor across. At 1.25 the panel moves from 360 to 450
        // and, being 640 wide, asks with its gap for a form 1105 wide.
        const QRect page(scaled(m_pagePlace.x()), m_pagePlace.y(), m_pagePlace.width(), m_pagePlace.height());
        m_page->setGeometry(page);
        size = size.expandedTo(QSize(page.right() + 1 + EditorPagePanelGap, page.bottom() + 1 + EditorPagePanelGap));
    }
    // At the designed height the designed size already stands, so the column's lower end counts
    // only once it has grown down. Width 0 leaves the width untouched.
    if (fd > 1.0)
        size = size.expandedTo(QSize(0, bottom + EditorPagePanelGap));
    if (m_form->size() != size)
        m_form->resize(size);
}

// The panel and its right gap need 360 + 640 + 15 = 1015 across. Down, the gap counts twice, above
// and below: a caption of 30 needs 30 + 15 + 655 = 700.
QSize EditorFormSize(int32_t top, QSize designed)
{
    const int32_t reach = EditorPagePanelSize + EditorPagePanelGap;
    return QSize(std::max(designed.width(), EditorPagePanelLeft + reach),
                 std::max(designed.height(), top + EditorPagePanelGap + reach));
}

// Sets background and text together, as white text needs the skin's colour behind it to stay
// readable.
void ColourEditorEdit(TEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ThemeColor);
    palette.setColor(QPalette::Text, Qt::white);
    edit->setPalette(palette);
}

// The position in the result follows the table, so inserting or reordering a layout shifts the
// index of those after it. The entry "2 x 3" means two columns and three rows.
std::vector<TQVString> TemplateLayoutListEntries()
{
    // Columns first, then rows.
    static const char* const layouts[] = {"1 x 1", "1 x 2", "2 x 1", "2 x 2", "2 x 3", "3 x 2",
                                          "3 x 3", "3 x 4", "4 x 3", "4 x 4", "4 x 5", "5 x 4"};
    std::vector<TQVString> entries;
    for (const char* layout : layouts)
        entries.push_back(TQVString("Orientierung  ") + layout);
    return entries;
}
