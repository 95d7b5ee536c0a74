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

#include "TQVString.h"
#include "TShiftState.h"

#include <QImage>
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
    QImage& Picture() { return m_picture; }
    const QImage& Picture() const { return m_picture; }
    void SetPicture(QImage picture);

    bool Stretch = false;
    // Without Stretch: the picture in the middle of the control, not at 0,0.
    bool Center = false;
    // Off: a double click arrives as a second press (no OnDblClick).
    bool DoubleClicks = true;
    // Shows the picture while it is being drawn (no effect beyond Repaint).
    bool IncrementalDisplay = false;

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
    intptr_t Tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_picture;
    bool m_leftPressed = false;
};
