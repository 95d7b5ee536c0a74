#pragma once
// The user palette editor: the user builds a colour scale from three colours,
// optionally with a highlighted band, applied to the selected viewport. One
// instance for the process, made hidden by the start-up; the controller form
// fills it from a viewport (SyncPaletteForm) with the loading flag set, so
// that nothing is written back meanwhile. GUI thread only.

#include "TForm.h"
#include "WinMessages.h"

class PopupCaptionBar;
class PopupLabel;
class QLabel;
class QSlider;
class TCheckBox;
class TFORM_MAIN;
class TzcColorComboBox;

class TCustomPal : public TForm
{
public:
    explicit TCustomPal(QWidget* owner);

    PopupCaptionBar* zBlendPaint1 = nullptr;
    PopupLabel* Label6 = nullptr;
    PopupLabel* Label7 = nullptr;
    TCheckBox* cbCustomPal = nullptr;
    TzcColorComboBox* zcColorComboBox1 = nullptr;
    TzcColorComboBox* zcColorComboBox2 = nullptr;
    TzcColorComboBox* zcColorComboBox3 = nullptr;
    TCheckBox* cbShowMark = nullptr;
    TzcColorComboBox* zcColorComboBox4 = nullptr;
    QSlider* colWidth = nullptr;
    QSlider* colPos = nullptr;

    // Set while the form is filled from a viewport.
    bool Loading = false;
    // The rounded top is set at the first show only.
    bool ShownOnce = false;

    void FormShow();
    void zBlendPaint1MouseDown(QPoint globalPosition);
    void Label7Click();
    void cbCustomPalClick();
    void colPosChange();
    void colWidthChange();

    HWND Handle() const { return m_handle; }

private:
    // The selected viewport when it is shown and the form is not loading.
    TFORM_MAIN* editableViewport() const;

    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TCustomPal* CustomPal;
