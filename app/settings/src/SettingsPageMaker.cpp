/*
 * Builds dialog controls as children of the page, so Qt deletes them with it and the returned
 * pointers are only borrowed. Every maker follows the same path: create, set the object name,
 * place in page pixels, then fill in a caption or text. Captions pass through SettingsCaption, and
 * labels, check boxes and radio buttons are then painted white. RadioPair returns nothing, so its
 * buttons have to be found by object name.
 */
#include "SettingsPageMaker.h"

#include "QVLanguage.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "TzcColorComboBox.h"
#include "VclControls.h"

#include <QButtonGroup>
#include <QLabel>

namespace {

// A line of text on a page: as high as the check boxes and fields beside it.
constexpr int32_t LineHeight = 22;
// A label's design place is 2 pixels less high; its box grows by a pixel
// above and below, so that its text, centred in it, stays where it was.
constexpr int32_t LabelGrowth = 1;

void whiteText(QWidget* control)
{
    // Works on a copy of the control's own palette, so the roles not set here keep their colours.
    QPalette colours = control->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::ButtonText, Qt::white);
    control->setPalette(colours);
}

} // namespace

TQVString SettingsCaption(const char* design, int32_t text)
{
    // Negative numbers count as "no number" too, just like 0.
    return text > 0 ? GetUiText(text) : TQVString(design);
}

QLabel* SettingsPageMaker::Label(const char* name, const char* design, int32_t text, int32_t x, int32_t y,
                                 int32_t width)
{
    // fromStdString reads the bytes as UTF-8, so design captions with umlauts must be stored that
    // way.
    auto* label = new QLabel(QString::fromStdString(SettingsCaption(design, text)), m_page);
    label->setObjectName(QString::fromLatin1(name));
    // With y = 100 the box runs from 99 to 121, and its middle stays at 110, as for a 20 pixel
    // label at 100.
    label->setGeometry(x, y - LabelGrowth, width, LineHeight);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    whiteText(label);
    return label;
}

TCheckBox* SettingsPageMaker::Check(const char* name, const char* design, int32_t text, int32_t x, int32_t y,
                                    int32_t width)
{
    auto* box = new TCheckBox(m_page);
    box->setObjectName(QString::fromLatin1(name));
    box->setText(QString::fromStdString(SettingsCaption(design, text)));
    box->setGeometry(x, y, width, LineHeight);
    whiteText(box);
    return box;
}

void SettingsPageMaker::RadioPair(const char* first, const char* firstDesign, int32_t firstText, const char* second,
                                  const char* secondDesign, int32_t secondText, int32_t x, int32_t y, int32_t dy)
{
    // Radio buttons with the same parent exclude each other by default; without a group of its
    // own, a second pair on the page would clear the first.
    auto* group = new QButtonGroup(m_page);
    int32_t at = y;
    for (auto [name, design, text] : {std::tuple{first, firstDesign, firstText}, std::tuple{second, secondDesign, secondText}}) {
        auto* button = new TRadioButton(m_page);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromStdString(SettingsCaption(design, text)));
        button->setGeometry(x, at, 440, LineHeight);
        whiteText(button);
        group->addButton(button);
        // With y = 40 and dy = 26 the buttons stand at 40 and 66.
        at += dy;
    }
}

TEdit* SettingsPageMaker::Edit(const char* name, int32_t x, int32_t y, int32_t width, const char* text)
{
    auto* edit = new TEdit(m_page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, LineHeight);
    edit->SetText(text);
    return edit;
}

TzComboBox* SettingsPageMaker::Combo(const char* name, int32_t x, int32_t y, int32_t width)
{
    auto* box = new TzComboBox(m_page);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, width, 24);
    // Longer lists scroll after 12 rows.
    box->SetDropDownCount(12);
    return box;
}

TzcColorComboBox* SettingsPageMaker::ColourList(const char* name, int32_t x, int32_t y, int32_t width)
{
    auto* box = new TzcColorComboBox(m_page);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, width, 24);
    box->setMaxVisibleItems(12);
    return box;
}

TzColorBtn* SettingsPageMaker::Button(const char* name, const TQVString& caption, int32_t x, int32_t y, int32_t width,
                                      int32_t height)
{
    auto* button = new TzColorBtn(m_page);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(caption);
    button->setGeometry(x, y, width, height);
    return button;
}
