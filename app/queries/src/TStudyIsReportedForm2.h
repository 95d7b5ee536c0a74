#pragma once
// The notice that the study on screen was just reported at another
// workstation: a small borderless window with rounded top corners, always
// on top, over the viewers. The controller form makes one per reported
// study and owns it; a closed notice is freed once its close completes.
// GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "WinMessages.h"

#include <QPoint>

class PopupCaptionBar;
class PopupLabel;
class TzColorBtn;

class TStudyIsReportedForm2 : public TForm
{
public:
    explicit TStudyIsReportedForm2(QWidget* owner);

    PopupCaptionBar* zBlendPaint1 = nullptr;
    PopupLabel* Label6 = nullptr;
    PopupLabel* Label7 = nullptr;
    PopupLabel* Label72 = nullptr;
    PopupLabel* Label27 = nullptr;
    PopupLabel* LAB_NAME = nullptr;
    PopupLabel* Label28 = nullptr;
    PopupLabel* LAB_STUDY = nullptr;
    PopupLabel* Label2 = nullptr;
    PopupLabel* LAB_PHYNAME = nullptr;
    TzColorBtn* btnClose = nullptr;

    // The first show gives the window its shape and "Ausblenden" the focus.
    void FormShow();
    // The bar or the title pressed: the user drags the window.
    void zBlendPaint1MouseDown(QPoint globalPosition);
    void btnCloseClick();
    void Label7Click();
    // The window's shape: square bottom corners, top corners of radius 20.
    void SetRoundedRegion();

    HWND Handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
    bool m_shownOnce = false;
};
