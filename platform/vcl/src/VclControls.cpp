/*
 * Connects Qt's change signals to the controls' single handlers and filters them where a handler
 * should not hear every change. The check box and the edit pass on each change and the radio
 * button only the change to checked. The list box and the track bar wrap their input handlers in a
 * UserActionScope, and their signal lambdas run the handler only while m_userDepth is above zero.
 */
#include "VclControls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>

namespace {

// Runs a handler from a copy, so that a handler replacing itself is safe.
void runHandler(const std::function<void()>& handler)
{
    // A control without a handler is normal; calling an empty std::function would throw
    // std::bad_function_call.
    if (handler) {
        const std::function<void()> copy = handler;
        copy();
    }
}

} // namespace

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this](bool) { runHandler(OnClick); });
}

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent)
{
    connect(this, &QRadioButton::toggled, this, [this](bool checked) {
        // When a button in a group is chosen, the one chosen before sends toggled(false); without
        // this test its handler would run too.
        if (checked)
            runHandler(OnClick);
    });
}

TListBox::TListBox(QWidget* parent) : QListWidget(parent)
{
    // Qt sends this signal for changes by code as well, and it arrives while the base class
    // handles the event, so the depth tells the two apart.
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (m_userDepth > 0)
            runHandler(OnClick);
    });
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    // The scope must enclose the base call, where the row changes. It counts rather than sets a
    // flag: if one handler runs inside another, the depth goes 1, 2, 1 and the outer one still
    // counts as the user's.
    UserActionScope scope(m_userDepth);
    QListWidget::mousePressEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    UserActionScope scope(m_userDepth);
    QListWidget::mouseReleaseEvent(event);
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    UserActionScope scope(m_userDepth);
    QListWidget::mouseMoveEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    UserActionScope scope(m_userDepth);
    QListWidget::mouseDoubleClickEvent(event);
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    UserActionScope scope(m_userDepth);
    QListWidget::keyPressEvent(event);
}

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (m_userDepth > 0)
            runHandler(OnChange);
    });
}

void TTrackBar::mousePressEvent(QMouseEvent* event)
{
    UserActionScope scope(m_userDepth);
    QSlider::mousePressEvent(event);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    UserActionScope scope(m_userDepth);
    QSlider::mouseReleaseEvent(event);
}

void TTrackBar::mouseMoveEvent(QMouseEvent* event)
{
    UserActionScope scope(m_userDepth);
    QSlider::mouseMoveEvent(event);
}

void TTrackBar::keyPressEvent(QKeyEvent* event)
{
    UserActionScope scope(m_userDepth);
    QSlider::keyPressEvent(event);
}

void TTrackBar::wheelEvent(QWheelEvent* event)
{
    UserActionScope scope(m_userDepth);
    QSlider::wheelEvent(event);
}

void TTrackBar::timerEvent(QTimerEvent* event)
{
    // These steps come from a timer after the press handler has returned; without a scope here the
    // depth would be 0 and OnChange would miss them.
    UserActionScope scope(m_userDepth);
    QSlider::timerEvent(event);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    // textChanged also reports setText; textEdited would report only the user's typing.
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) { runHandler(OnChange); });
}
