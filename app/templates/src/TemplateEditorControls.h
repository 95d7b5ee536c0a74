#pragma once
// What the two template editors share of their faces: the controls placed on
// the skinned form below its caption, the white frames of their groups, the
// grey page panel with its bevels, and the edit colour of the skin.

#include "TQVString.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class TCheckBox;
class TEdit;
class TPanel;
class TRadioButton;
class TzColorBtn;
class TzComboBox;

// The page panel: 640 x 640 pixels, left edge at 360, 15 pixels below the
// caption.
constexpr int32_t EditorPagePanelLeft = 360;
constexpr int32_t EditorPagePanelGap = 15;
constexpr int32_t EditorPagePanelSize = 640;

// The size of an editor form whose caption is `top` pixels high: the page
// panel with the gap around it on the right and below, at least the
// designed client size.
QSize EditorFormSize(int32_t top, QSize designed);

// Makes the controls of an editor form; y positions count from below the
// caption (`top` pixels high).
class EditorControlMaker
{
public:
    EditorControlMaker(QWidget* form, int32_t top) : m_form(form), m_top(top) {}

    // A heading and a white frame of 2 pixels around the group.
    void Group(const char* title, int32_t y, int32_t height);
    void Label(const char* text, int32_t x, int32_t y);
    TRadioButton* Radio(const char* name, const char* text, int32_t x, int32_t y, int32_t width);
    TCheckBox* Check(const char* name, const char* text, int32_t x, int32_t y, int32_t width = 300);
    TEdit* Edit(const char* name, int32_t x, int32_t y, int32_t width);
    TzColorBtn* Button(const char* name, const char* caption, int32_t x, int32_t y, int32_t width);
    TzComboBox* Combo(const char* name, int32_t x, int32_t y, int32_t width);
    // The grey page panel with a raised inner and a lowered outer bevel.
    TPanel* PagePanel();
    // A control the form made itself, placed with the others.
    void Adopt(QWidget* control);

    // Every control made or adopted, in order, the page panel last.
    const std::vector<QPointer<QWidget>>& Made() const { return m_made; }

private:
    template <typename T>
    T* made(T* control)
    {
        m_made.emplace_back(control);
        return control;
    }

    QWidget* m_form;
    int32_t m_top;
    std::vector<QPointer<QWidget>> m_made;
};

// Stretches an editor's controls to their texts: the designed places hold
// the texts of a small font, and a larger text size would cut them. The
// column of controls grows across by the one factor that gives every text
// the width its font needs and down by the one that gives every line its
// height (each never below the design): texts grow wider than high, and a
// column grown down as far as across stood taller than a screen less a
// panel, where the lowest buttons were cut. The page panel moves right
// beside the column, and the form grows to hold both. Fit again after a
// list got new entries.
class EditorTextFit
{
public:
    EditorTextFit(QWidget* form, int32_t top, QSize designed, const std::vector<QPointer<QWidget>>& controls,
                  QWidget* page);

    void Fit();
    // The factors of the last fit; 1 where the design holds the texts.
    double Factor() const { return m_across; }
    double FactorDown() const { return m_down; }

private:
    // Across and down.
    std::pair<double, double> neededFactors() const;

    QWidget* m_form;
    int32_t m_top;
    QSize m_designed;
    std::vector<std::pair<QPointer<QWidget>, QRect>> m_controls;
    QPointer<QWidget> m_page;
    QRect m_pagePlace;
    double m_across = 1.0;
    double m_down = 1.0;
};

// The skin's edit colour on an edit field.
void ColourEditorEdit(TEdit* edit);

// The template editor's layout list: "Orientierung  " + columns + " x " +
// rows, in the list's order.
std::vector<TQVString> TemplateLayoutListEntries();
