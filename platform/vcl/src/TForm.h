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

#include "TQVString.h"

#include <QWidget>

#include <cstdint>
#include <functional>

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

    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void(TCloseAction& action)> OnClose;
    intptr_t Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_created = false;
    bool m_closing = false;
};
