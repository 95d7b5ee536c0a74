#pragma once
// The viewport drag picture: a borderless black window showing the dragged
// tile's image, centred on the pointer while a viewport is dragged (tool 25).
// Its moves post WM_USER + 3355 and its release WM_USER + 3356 to the
// controller form, whose drag handler highlights and drops. One instance for
// the process, made hidden by the start-up. GUI thread only.

#include "TForm.h"
#include "TShiftState.h"
#include "WinMessages.h"

#include <cstdint>

class QObject;
class TImage;

class TDragDropViewport : public TForm
{
public:
    explicit TDragDropViewport(QWidget* owner);

    // The picture, resized to the window when a drag opens it.
    TImage* Image1 = nullptr;
    // The viewer window the drag started in, or null.
    QObject* SourceViewer = nullptr;

    // Centres the window on the pointer and lets the monitor frames repaint.
    void Image1MouseMove(TShiftState shift, int32_t x, int32_t y);
    // Posts the drop, hides the picture and ends the source viewer's drag.
    void Image1MouseUp(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y);
    void FormShow();

    HWND Handle() const { return m_handle; }

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    HWND m_handle = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TDragDropViewport* DragDropViewport;
