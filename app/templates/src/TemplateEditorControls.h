#pragma once
// What the two template editors share of their faces: the controls placed on
// the skinned form below its caption, the white frames of their groups, the
// grey page panel with its bevels, and the edit colour of the skin.

#include "TQVString.h"

#include <QSize>

#include <cstdint>
#include <vector>

class QWidget;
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

private:
    QWidget* m_form;
    int32_t m_top;
};

// The skin's edit colour on an edit field.
void ColourEditorEdit(TEdit* edit);

// The template editor's layout list: "Orientierung  " + columns + " x " +
// rows, in the list's order.
std::vector<TQVString> TemplateLayoutListEntries();
