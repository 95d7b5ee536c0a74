#include "TemplateEditorControls.h"

#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int32_t EditorGroupLeft = 12;
constexpr int32_t EditorGroupWidth = 336;
constexpr int32_t EditorFrameLine = 2;

// The panel of the page: its colour, then the two bevels at its edge.
class BevelPanel : public TPanel
{
public:
    using TPanel::TPanel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TPanel::paintEvent(event);
        QPainter painter(this);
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

void whiteText(QWidget* control)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    control->setPalette(palette);
}

void whiteStrip(QWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* strip = new QWidget(parent);
    strip->setGeometry(x, y, w, h);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Qt::white);
    strip->setPalette(palette);
    strip->setAutoFillBackground(true);
}

} // namespace

void EditorControlMaker::Group(const char* title, int32_t y, int32_t height)
{
    const int32_t top = m_top + y;
    whiteStrip(m_form, EditorGroupLeft, top, EditorGroupWidth, EditorFrameLine);
    whiteStrip(m_form, EditorGroupLeft, top + height - EditorFrameLine, EditorGroupWidth, EditorFrameLine);
    whiteStrip(m_form, EditorGroupLeft, top, EditorFrameLine, height);
    whiteStrip(m_form, EditorGroupLeft + EditorGroupWidth - EditorFrameLine, top, EditorFrameLine, height);
    auto* heading = new QLabel(QString::fromUtf8(title), m_form);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    whiteText(heading);
    heading->move(EditorGroupLeft + 10, top + 6);
    heading->adjustSize();
}

void EditorControlMaker::Label(const char* text, int32_t x, int32_t y)
{
    auto* label = new QLabel(QString::fromUtf8(text), m_form);
    whiteText(label);
    label->move(x, m_top + y);
    label->adjustSize();
}

TRadioButton* EditorControlMaker::Radio(const char* name, const char* text, int32_t x, int32_t y, int32_t width)
{
    auto* button = new TRadioButton(m_form);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    whiteText(button);
    button->setGeometry(x, m_top + y, width, 22);
    return button;
}

TCheckBox* EditorControlMaker::Check(const char* name, const char* text, int32_t x, int32_t y, int32_t width)
{
    auto* box = new TCheckBox(m_form);
    box->setObjectName(name);
    box->setText(QString::fromUtf8(text));
    whiteText(box);
    box->setGeometry(x, m_top + y, width, 22);
    return box;
}

TEdit* EditorControlMaker::Edit(const char* name, int32_t x, int32_t y, int32_t width)
{
    auto* edit = new TEdit(m_form);
    edit->setObjectName(name);
    edit->setGeometry(x, m_top + y, width, 24);
    return edit;
}

TzColorBtn* EditorControlMaker::Button(const char* name, const char* caption, int32_t x, int32_t y, int32_t width)
{
    auto* button = new TzColorBtn(m_form);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(x, m_top + y, width, 28);
    return button;
}

TzComboBox* EditorControlMaker::Combo(const char* name, int32_t x, int32_t y, int32_t width)
{
    auto* box = new TzComboBox(m_form);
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

QSize EditorFormSize(int32_t top, QSize designed)
{
    const int32_t reach = EditorPagePanelSize + EditorPagePanelGap;
    return QSize(std::max(designed.width(), EditorPagePanelLeft + reach),
                 std::max(designed.height(), top + EditorPagePanelGap + reach));
}

void ColourEditorEdit(TEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ThemeColor);
    palette.setColor(QPalette::Text, Qt::white);
    edit->setPalette(palette);
}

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
