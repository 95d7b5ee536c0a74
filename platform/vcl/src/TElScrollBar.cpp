/*
 * Puts a handler between the slider's actions and its movement. Qt reports an action once the
 * slider position is computed but before the value follows; handleAction turns it into a scroll
 * code, and dispatch asks OnScroll and writes the decision back as the slider position. A thumb
 * release comes by its own signal and sends two codes. The look is a style sheet rebuilt at each
 * size change.
 */
#include "TElScrollBar.h"

#include <QFocusEvent>
#include <QMouseEvent>

TElScrollBar::TElScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    // A scroll bar takes no focus by default, and without focus OnEnter would not run.
    setFocusPolicy(Qt::StrongFocus);
    setPageStep(1);
    applyStyle();
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { handleAction(action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        dispatch(escPosition, sliderPosition());
        // Reads the value only after the first dispatch, so the end code reports where the handler
        // let the bar come to rest.
        dispatch(escEndScroll, value());
    });
}

void TElScrollBar::SetButtonSize(int32_t size)
{
    m_buttonSize = size;
    applyStyle();
}

void TElScrollBar::SetThumbSize(int32_t size)
{
    m_thumbSize = size;
    applyStyle();
}

// The button size fills every %1: the arrows' heights and the margins that keep the groove clear
// of them. Equal minimum and maximum heights stop the thumb from growing with the page step.
void TElScrollBar::applyStyle()
{
    // Drawn by the bar itself: black, grey thumb and arrow buttons of fixed
    // sizes.
    setStyleSheet(QStringLiteral("QScrollBar:vertical { background: black; border: none; margin: %1px 0 %1px 0; }"
                                 "QScrollBar::handle:vertical { background: #505050; min-height: %2px; max-height: %2px; }"
                                 "QScrollBar::add-line:vertical { background: #303030; height: %1px;"
                                 " subcontrol-position: bottom; subcontrol-origin: margin; }"
                                 "QScrollBar::sub-line:vertical { background: #303030; height: %1px;"
                                 " subcontrol-position: top; subcontrol-origin: margin; }"
                                 "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: black; }")
                      .arg(m_buttonSize)
                      .arg(m_thumbSize));
}

void TElScrollBar::handleAction(int action)
{
    int32_t code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = escLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = escLineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = escPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = escPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = escTop; break;
    case QAbstractSlider::SliderToMaximum: code = escBottom; break;
    case QAbstractSlider::SliderMove: code = escTrack; break;
    default: return;
    }
    // The slider has computed where the action goes but has not moved yet;
    // what the handler decides is what the slider commits.
    dispatch(code, sliderPosition());
}

void TElScrollBar::dispatch(int32_t code, int32_t proposed)
{
    int32_t position = proposed;
    bool doChange = true;
    if (OnScroll) {
        const auto handler = OnScroll;
        handler(code, position, doChange);
    }
    // From value 10, a line down with step 1 proposes 11. If the handler makes that 15 and the
    // maximum is 12, the bar goes to 12; if it clears doChange, the position returns to the
    // current value and there is nothing left to commit.
    if (doChange)
        setSliderPosition(std::clamp(position, minimum(), maximum()));
    else
        setSliderPosition(value());
}

void TElScrollBar::focusInEvent(QFocusEvent* event)
{
    QScrollBar::focusInEvent(event);
    if (OnEnter) {
        const auto handler = OnEnter;
        handler();
    }
}

void TElScrollBar::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown) {
        const auto handler = OnMouseDown;
        handler(event->button(), static_cast<int32_t>(event->position().x()),
                static_cast<int32_t>(event->position().y()));
    }
    // The base class comes last because it starts the scroll action, so OnMouseDown runs before
    // the OnScroll of the same press.
    QScrollBar::mousePressEvent(event);
}
