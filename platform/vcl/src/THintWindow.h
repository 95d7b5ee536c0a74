#pragma once
// The class library's hint window: a small borderless tool window that shows
// one hint at a time. The window is erased in its colour, then its frame
// (NCPaint) and its face (Paint) are drawn; a derived class replaces them and
// the measuring (CalcHintRect). An application sets a hint window class to
// have its hints shown in such a window instead of Qt's tool tip.

#include "TQVString.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

class THintWindow : public QWidget
{
public:
    explicit THintWindow(QWidget* owner = nullptr);
    ~THintWindow() override;

    THintWindow(const THintWindow&) = delete;
    THintWindow& operator=(const THintWindow&) = delete;

    // The window's colour (painted when the window is erased).
    QColor Color{255, 255, 225};
    // The canvas font and its colour.
    QFont CanvasFont;
    QColor FontColor{0, 0, 0};
    // Room inside the frame, and the bevels of the frame.
    int32_t BorderWidth = 1;
    bool BevelInner = true;
    bool BevelOuter = true;

    // The hint shown (the window's text).
    const TQVString& Caption() const { return m_caption; }

    // The window rectangle for a hint (left and top 0): the text wrapped at
    // maxWidth pixels (none at 0 or less), plus the frame and a margin.
    virtual QRect CalcHintRect(int32_t maxWidth, const TQVString& hint, void* data);
    // Takes the text, places the window on the rectangle (screen pixels) and
    // shows it without taking the focus.
    void ActivateHint(const QRect& rect, const TQVString& hint);
    // Hides the window.
    void ReleaseHint() { hide(); }

protected:
    // The frame: a one-pixel outline in the text colour, once per bevel.
    virtual void NCPaint(QPainter& canvas);
    // The face: the text, wrapped as measured, inside the frame.
    virtual void Paint(QPainter& canvas);

    void paintEvent(QPaintEvent* event) override;

private:
    TQVString m_caption;
};

// Makes the hint window of an application (the owner is none).
using THintWindowClass = std::function<std::unique_ptr<THintWindow>()>;
