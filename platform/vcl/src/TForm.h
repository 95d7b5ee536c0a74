#pragma once
// The class library's form on a QWidget window, with the behaviour the
// program relies on:
// - OnShow runs each time the form goes from hidden to shown, and the form
//   counts as visible while OnShow runs.
// - Close asks OnClose what to do (hide by default; nothing, minimise, or
//   free the form). A freed form is deleted after its close has completed,
//   once the event loop runs again. Closing the application's main form ends
//   the application. A close from the window manager goes the same way.
// - OnCreate runs once the form is fully made (the application's CreateForm
//   runs it; forms made otherwise call DoCreate).
// - OnPaint paints the form's own face (under its controls); OnResize runs
//   after every change of the form's size.
// - OnCanResize decides every size change the form layer makes (SetBounds,
//   SetSize): it may change the new size, or refuse it.

#include "TQVString.h"

#include <QWidget>

class QPainter;

#include <cstdint>
#include <functional>

// Places the controls inside `control` where their layouts and their own
// resize handling put them, also before anything is shown: a control made at
// run time has its children's sizes at once, as in the class library.
void AlignChildControls(QWidget* control);

enum TCloseAction
{
    caNone,
    caHide,
    caFree,
    caMinimize
};

class TForm : public QWidget
{
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    TQVString Caption() const;
    void SetCaption(const TQVString& caption);

    bool Visible() const { return isVisible(); }
    void Show();
    void Hide();
    void Close();
    // Deletes the form once the event loop runs again.
    void Release();

    // Runs OnCreate, once.
    void DoCreate();

    // Size changes of the form layer: OnCanResize is asked first (only when
    // the size changes); a refused change leaves the form as it is.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetSize(int32_t width, int32_t height);
    // Places the controls of a form that has not been shown yet where its
    // layouts and their own resize handling put them, parents before
    // children, as a form read from its resource has them when its
    // constructor goes on. Code that takes a picture of a control's size
    // (a skin background) calls it first; a hidden control keeps its size.
    void AlignControls();

    // Border style "none": a window without frame and caption.
    bool BorderNone() const { return windowFlags().testFlag(Qt::FramelessWindowHint); }

    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void(QPainter& canvas)> OnPaint;
    std::function<void()> OnResize;
    std::function<void(int32_t& newWidth, int32_t& newHeight, bool& resize)> OnCanResize;
    intptr_t Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_created = false;
    bool m_closing = false;
};
