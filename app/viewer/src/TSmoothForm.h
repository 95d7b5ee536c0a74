#pragma once
// The smoothing popup: takes the zoom percentage above which images are to be
// smoothed. One instance for the process, made hidden by the start-up; stays
// on top. GUI thread only.

#include "ControllerGlobals.h"
#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

class PopupCaptionBar;
class PopupLabel;
class TEdit;
class TzColorBtn;

class TSmoothForm : public TForm
{
public:
    // viewers: the viewer windows of every monitor that the threshold's
    // button repaints.
    TSmoothForm(QWidget* owner, const ViewerTable& viewers);

    PopupCaptionBar* CaptionBar = nullptr;
    PopupLabel* Label6 = nullptr;
    PopupLabel* Label7 = nullptr;
    PopupLabel* Label72 = nullptr;
    TEdit* edSmoothFak = nullptr;
    PopupLabel* Label75 = nullptr;
    TzColorBtn* zColorBtn1 = nullptr;
    TzColorBtn* zColorBtn19 = nullptr;

    // Drags by the texts and by the caption bar.
    void z3DLabel4MouseDown(QPoint globalPosition);
    void Label6MouseDown(QPoint globalPosition);
    void zColorBtn1Click();
    void Label7Click();
    // Stores the threshold, lets every visible viewer repaint smoothly and
    // closes the popup.
    void zColorBtn19Click();

    HWND Handle() const { return m_handle; }

private:
    void captionDrag(QPoint globalPosition);

    const ViewerTable& m_viewers;
    HWND m_handle = nullptr;
};

// The smoothing threshold in percent; 0 after start-up. Stored only: nothing
// reads it yet.
extern float SmoothingThreshold;

// The decimal number (with a decimal point) at the start of the text; 0 when
// the text does not start with one.
float LeadingDecimal(const TQVString& text);

// The instance; null until the start-up sequence makes it.
extern TSmoothForm* SmoothForm;
