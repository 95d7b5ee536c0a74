#pragma once
// The component pack's scroll bar on a QScrollBar. Its action is handed to
// OnScroll before the bar moves, and the handler decides:
//   OnScroll(code, position, doChange)
// position is where the action would put the bar; when the handler leaves
// doChange set, the bar goes to position (which the handler may change);
// when it clears doChange, the bar stays where it is now (also where the
// handler itself has put it with SetPosition).
// Codes: 0 line up, 1 line down, 2 page up, 3 page down, 4 position (thumb
// released), 5 track (thumb dragged), 6 top, 7 bottom, 8 end of scroll
// (after a thumb release).
// SetPosition from code never calls OnScroll.

#include <QScrollBar>

#include <algorithm>

#include <cstdint>
#include <functional>

enum TElScrollCode : int32_t
{
    escLineUp = 0,
    escLineDown = 1,
    escPageUp = 2,
    escPageDown = 3,
    escPosition = 4,
    escTrack = 5,
    escTop = 6,
    escBottom = 7,
    escEndScroll = 8
};

class TElScrollBar : public QScrollBar
{
public:
    explicit TElScrollBar(QWidget* parent = nullptr);

    int32_t Position() const { return value(); }
    void SetPosition(int32_t position) { setValue(position); }
    int32_t Min() const { return minimum(); }
    int32_t Max() const { return maximum(); }
    void SetRange(int32_t min, int32_t max) { setRange(min, max); }
    int32_t Page() const { return pageStep(); }
    void SetPage(int32_t page) { setPageStep(page); }

    // Size of the two arrow buttons and of the (fixed) thumb, in pixels.
    int32_t ButtonSize() const { return m_buttonSize; }
    int32_t ThumbSize() const { return m_thumbSize; }
    void SetButtonSize(int32_t size);
    void SetThumbSize(int32_t size);

    std::function<void(int32_t scrollCode, int32_t& scrollPos, bool& doChange)> OnScroll;
    std::function<void()> OnEnter;
    std::function<void(Qt::MouseButton button, int32_t x, int32_t y)> OnMouseDown;
    intptr_t Tag = 0;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyStyle();
    void handleAction(int action);
    // Runs OnScroll for a code and moves the bar as the handler decided.
    void dispatch(int32_t code, int32_t proposed);

    int32_t m_buttonSize = 20;
    int32_t m_thumbSize = 20;
};
