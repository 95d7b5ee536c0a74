#pragma once
// The few standard controls whose events differ from Qt's signals in ways the
// program relies on:
// - TCheckBox: OnClick runs whenever Checked changes, by the user or by code.
// - TRadioButton: OnClick runs only when the button becomes checked (by the
//   user or by code), never when it is unchecked.
// - TListBox: OnClick runs when the user changes the selected row (mouse or
//   keyboard), never when code changes it or the items.
// - TTrackBar: OnChange runs when the user moves the position (mouse,
//   keyboard, wheel), never when code sets it or the range.
// - TEdit: OnChange runs on every change of the text, also by code.
// Everything else is the Qt widget's own API. `Tag` holds a number or a
// pointer.

#include "TQVString.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QMouseEvent;
class QTimerEvent;
class QWheelEvent;

class TCheckBox : public QCheckBox
{
public:
    explicit TCheckBox(QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

    std::function<void()> OnClick;
    intptr_t Tag = 0;
};

class TRadioButton : public QRadioButton
{
public:
    explicit TRadioButton(QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

    std::function<void()> OnClick;
    intptr_t Tag = 0;
};

// Counts the input events being handled, so that a change made while one is
// handled can be told from a change made by code.
class UserActionScope
{
public:
    explicit UserActionScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~UserActionScope() { --m_depth; }
    UserActionScope(const UserActionScope&) = delete;
    UserActionScope& operator=(const UserActionScope&) = delete;

private:
    int& m_depth;
};

class TListBox : public QListWidget
{
public:
    explicit TListBox(QWidget* parent = nullptr);
    // The selected row, -1 for none.
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }

    std::function<void()> OnClick;
    intptr_t Tag = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_userDepth = 0;
};

class TTrackBar : public QSlider
{
public:
    explicit TTrackBar(QWidget* parent = nullptr);
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }

    std::function<void()> OnChange;
    intptr_t Tag = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The repeated steps while a button is held on the groove.
    void timerEvent(QTimerEvent* event) override;

private:
    int m_userDepth = 0;
};

class TEdit : public QLineEdit
{
public:
    explicit TEdit(QWidget* parent = nullptr);
    TQVString Text() const { return text().toStdString(); }
    void SetText(const TQVString& value) { setText(QString::fromStdString(value)); }

    std::function<void()> OnChange;
    intptr_t Tag = 0;
};
