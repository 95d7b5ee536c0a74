#pragma once
// Makes the controls of one page of the settings dialog: white labels, check
// boxes and radio buttons whose caption is a numbered text where the page
// gives one (the design caption otherwise), edit fields, lists, and the
// page's buttons. Each control is named as the form names it.

#include "TQVString.h"

#include <cstdint>

class QButtonGroup;
class QLabel;
class QWidget;
class TCheckBox;
class TEdit;
class TRadioButton;
class TzColorBtn;
class TzComboBox;
class TzcColorComboBox;

class SettingsPageMaker
{
public:
    explicit SettingsPageMaker(QWidget* page) : m_page(page) {}

    // text 0: the design caption stays.
    QLabel* Label(const char* name, const char* design, int32_t text, int32_t x, int32_t y, int32_t width = 480);
    TCheckBox* Check(const char* name, const char* design, int32_t text, int32_t x, int32_t y, int32_t width = 480);
    // The two radio buttons of a pair, exclusive between themselves only.
    void RadioPair(const char* first, const char* firstDesign, int32_t firstText, const char* second,
                   const char* secondDesign, int32_t secondText, int32_t x, int32_t y, int32_t dy = 26);
    TEdit* Edit(const char* name, int32_t x, int32_t y, int32_t width, const char* text = "");
    TzComboBox* Combo(const char* name, int32_t x, int32_t y, int32_t width);
    TzcColorComboBox* ColourList(const char* name, int32_t x, int32_t y, int32_t width);
    TzColorBtn* Button(const char* name, const TQVString& caption, int32_t x, int32_t y, int32_t width, int32_t height);

    QWidget* Page() const { return m_page; }

private:
    QWidget* m_page;
};

// The numbered text, or the design caption where no number is given.
TQVString SettingsCaption(const char* design, int32_t text);
