#pragma once
// The program's hint window, so tooltips match the skin rather than the
// system: a single centred white line on the skin's control colour, its hint
// icon on the left, a white border. The controller form installs it as the
// application's hint window class.

#include "THintWindow.h"

class TDevodirHint : public THintWindow
{
public:
    explicit TDevodirHint(QWidget* owner = nullptr);
    ~TDevodirHint() override;

    TDevodirHint(const TDevodirHint&) = delete;
    TDevodirHint& operator=(const TDevodirHint&) = delete;

    // The hint measured as one line: its width plus the icon's room and a
    // margin of 20 each, at least 20 high. The maximum width does not wrap it.
    QRect CalcHintRect(int32_t maxWidth, const TQVString& hint, void* data) override;

    // Pixels reserved on the left for the icon; also the minimum text height.
    static constexpr int32_t IconRoom = 20;
    static constexpr int32_t MinimumTextHeight = 20;

protected:
    // The window's system frame is not drawn.
    void NCPaint(QPainter& canvas) override;
    void Paint(QPainter& canvas) override;
};

// The hint text as the window shows it: one line, "&&" as one ampersand.
QString SingleLineHint(const TQVString& hint);
