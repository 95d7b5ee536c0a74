#pragma once
// The cine tool form: Start and Stop of the playback in the selected viewer
// window, the interval track bar, and the switches for running backwards at
// the end, smoothing and the automatic interval. The start-up makes one
// instance, hidden; side panels may hold more. A playback reads the switches
// of the form whose Start started it. GUI thread only.

#include "TForm.h"
#include "WinMessages.h"

#include <QSize>

#include <cstdint>
#include <vector>

class QHideEvent;
class QLabel;
class QToolButton;
class TCheckBox;
class TFORM_MAIN;
class TTrackBar;

class TCineForm : public TForm
{
public:
    // mode: non-zero puts the skin on the form.
    TCineForm(QWidget* owner, int32_t mode);
    ~TCineForm() override;

    TCineForm(const TCineForm&) = delete;
    TCineForm& operator=(const TCineForm&) = delete;

    QToolButton* SpeedButton27 = nullptr;
    QToolButton* SpeedButton20 = nullptr;
    TTrackBar* Speed = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* NoSpeedWarning = nullptr;
    TCheckBox* cbRunBackward = nullptr;
    TCheckBox* cbSmooth = nullptr;
    TCheckBox* cbAutoSpeed = nullptr;
    QLabel* Label72 = nullptr;
    QLabel* Label75 = nullptr;
    QLabel* Label76 = nullptr;
    // The skin flag given to the constructor.
    int32_t SkinMode = 0;

    // Start: the selected viewport, when shown, plays; Stop: its running
    // flag is cleared and the thread ends at its next step.
    void SpeedButton27Click();
    void SpeedButton20Click();
    // The interval label and the selected viewport's interval follow the
    // track bar (position + 1 milliseconds).
    void SpeedChanging(int32_t position);
    void SpeedChange(int32_t position);
    // The bar moved by the person: the automatic speed is switched off and
    // the bar's speed taken.
    void SpeedMovedByHand();
    void FormShow();
    // Starts the playback of the window: frames for an image of several
    // frames, else images; with the automatic interval the images give it.
    void StartStopCine(TFORM_MAIN* viewer);

    HWND Handle() const { return m_handle; }

    // Lays the rows out again in the form's present font (a sheet's skin
    // gives an embedded form the program's font after it was laid out); a
    // window takes their size, a form on a page leaves its size to the
    // page, and the texts laid out against the right side stay inside.
    void FitToFont();
    // The size the controls need in the present font.
    QSize NeededSize() const { return m_needed; }

protected:
    // A cine window closed (by Esc, its cross or the program) stops the
    // playbacks its Start began: the form is what shows that one runs and
    // what stops it.
    void hideEvent(QHideEvent* event) override;

private:
    // Moves the texts and the bar laid out against the right side inside
    // the form's present width.
    void keepRightSideInside();
    // The selected viewport when it is shown, else null.
    TFORM_MAIN* shownSelectedViewport() const;
    // Track bar position from the window's interval from the images.
    void takeRateOf(TFORM_MAIN* viewer);
    // Places the controls for the form's font; the size they need.
    QSize layOutControls();

    HWND m_handle = nullptr;
    QSize m_needed;
    std::vector<QLabel*> m_ticks;
};

// The instance; null until the start-up sequence makes it.
extern TCineForm* CineForm;
