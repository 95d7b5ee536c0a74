#pragma once
// The controls the small viewer popups are made of: a label that reports
// presses and clicks, the gradient caption bar, and the caption drag
// that moves a popup with the window move loop. GUI thread only.

#include "TQVString.h"
#include "TzcColorComboBox.h"
#include "WinGdiTypes.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>

class QMouseEvent;

// A label with OnMouseDown (the press's global position) and OnClick.
class PopupLabel : public QLabel
{
public:
    PopupLabel(const TQVString& caption, QWidget* parent);

    std::function<void(QPoint globalPosition)> OnMouseDown;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The caption bar: a vertical gradient from 3618588 to 7434553 with
// OnMouseDown.
class PopupCaptionBar : public QWidget
{
public:
    explicit PopupCaptionBar(QWidget* parent);

    std::function<void(QPoint globalPosition)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// A white bold 11-pixel "MS Sans Serif" caption label.
PopupLabel* MakeCaptionLabel(const TQVString& caption, QWidget* parent, int32_t x, int32_t y);
// COLORREF (0x00BBGGRR) as a colour.
QColor ColourOfRef(COLORREF colour);
// The caption drag: the mouse grab ends and the window move loop moves the
// popup from the press position; then it comes to the front.
void RunCaptionDrag(QWidget* popup, QPoint globalPosition);
