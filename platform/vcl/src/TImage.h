#pragma once
// The class library's image control: a child window showing its picture
// bitmap, stretched to the control's size when Stretch is on, else at 0,0.
// Drawing goes into the picture (Picture()); Repaint shows the change.
// Mouse events carry the shift set and the position in pixels of the control:
// - OnMouseDown / OnMouseUp for every press and release (the button that
//   changed; the set of a press holds that button, the set of a release no
//   longer does), OnMouseMove for every movement with or without buttons
//   (the set holds the buttons held);
// - OnClick after a press and release of the left button inside the control;
// - OnDblClick on a double click of the left button (after its OnMouseDown);
// - OnMouseEnter / OnMouseLeave when the pointer comes over the control or
//   leaves it.
// A 32-bit picture is shown opaque: its alpha byte is not a transparency.
// Transparent leaves the pixels of the picture's bottom-left colour undrawn,
// so what lies below the control shows there.
// OnContextPopup runs for a context-menu request (the right button) with the
// position in the control.

#include "DeferredPicture.h"
#include "TQVString.h"
#include "TShiftState.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

class TImage : public QWidget
{
public:
    explicit TImage(QWidget* parent = nullptr);

    // The name the owner finds the control by (QObject's object name).
    TQVString Name() const { return objectName().toStdString(); }
    void SetName(const TQVString& name) { setObjectName(QString::fromStdString(name)); }

    // The picture's bitmap. Replace it whole or draw into it; a drawing
    // surface on it must end before the picture is replaced.
    QImage& Picture() { return m_picture.Get(); }
    const QImage& Picture() const { return m_picture.Get(); }
    void SetPicture(QImage picture);
    // The picture drawn by make when it is first shown or looked at.
    void SetPictureLater(std::function<QImage()> make);

    bool Stretch = false;
    // Without Stretch: the picture in the middle of the control, not at 0,0.
    bool Center = false;
    // Off: a double click arrives as a second press (no OnDblClick).
    bool DoubleClicks = true;
    // Shows the picture while it is being drawn (no effect beyond Repaint).
    bool IncrementalDisplay = false;

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);

    // The control's own hint, shown while ShowHint is on.
    TQVString Hint() const { return m_hint; }
    void SetHint(const TQVString& hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);

    // Shows the picture now.
    void Repaint();
    // Shows the picture the next time the event loop runs.
    void Invalidate() { update(); }

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseDown;
    std::function<void(TShiftState shift, int32_t x, int32_t y)> OnMouseMove;
    std::function<void(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseUp;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void(QPoint mousePos, bool& handled)> OnContextPopup;
    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyHint();

    DeferredPicture m_picture;
    bool m_leftPressed = false;
    bool m_transparent = false;
    TQVString m_hint;
    bool m_showHint = false;
};
