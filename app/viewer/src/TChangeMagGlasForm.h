#pragma once
// The magnifier window. It sits above the viewers and travels with the
// pointer, so it cannot know which viewer lies beneath it: it only posts its
// moves and wheel steps (WM_USER + 3392) to the controller form, whose drag
// handler finds that viewer and paints the enlarged picture into it. The
// start-up makes the single instance, hidden. GUI thread only.

#include "TForm.h"
#include "TShiftState.h"
#include "WinMessages.h"

#include <QPoint>

#include <cstdint>

class QObject;
class TImage;

class TChangeMagGlasForm : public TForm
{
public:
    explicit TChangeMagGlasForm(QWidget* owner);

    // The picture, filling the window.
    TImage* Image1 = nullptr;
    // The viewer window whose drag opened the magnifier, or null.
    QObject* SourceViewer = nullptr;

    void Image1MouseDown(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y);
    // Centres the window on the pointer and lets the monitor frames repaint.
    void Image1MouseMove(TShiftState shift, int32_t x, int32_t y);
    // Closes the magnifier: the tool comes back and every drop mark goes.
    void Image1MouseUp(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y);
    void FormShow();
    // One wheel step with the pointer at that screen point: delta 0 counts
    // as away from the user.
    void WheelStep(int32_t delta, QPoint pointer);

    HWND Handle() const { return m_handle; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    HWND m_handle = nullptr;
};

// One wheel notch on the magnifier's zoom factor: times 1.1 for a delta
// away from the user (0 counts as away), divided by 1.1 toward, kept between
// 1.3 and 17.
void StepMagnifierZoom(int32_t delta);

// The instance; null until the start-up sequence makes it.
extern TChangeMagGlasForm* ChangeMagGlasForm;
