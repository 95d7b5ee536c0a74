#pragma once
// The class library's application object on a QApplication. One exists per
// process, made by the program's entry (or a test) and reached through the
// global `Application` while it lives.
//
// Making it resets LC_NUMERIC to "C" (Qt sets the process locale from the
// environment, and every number the program converts is locale-free); the
// user's own locale is kept for the few values read in the user's format.
//
// Message boxes are QMessageBox; a test installs MessageBoxHook, which then
// answers every box instead, so that no test blocks.

#include "HintFilter.h"
#include "MessageBoxFlags.h"
#include "ShortCutFilter.h"
#include "TForm.h"
#include "TQVString.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TApplication
{
public:
    // argc and argv must outlive the object, as QApplication requires.
    TApplication(int& argc, char** argv);
    ~TApplication();

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();

    const TQVString& Title() const { return m_title; }
    void SetTitle(const TQVString& title) { m_title = title; }

    // Makes a form of the class, owned by the application until it ends, and
    // runs its OnCreate; the first form made becomes the main form. The
    // arguments are handed to the form's constructor.
    template <class Form, class... Args>
    void CreateForm(Form*& reference, Args&&... arguments)
    {
        reference = new Form(std::forward<Args>(arguments)...);
        adoptForm(reference);
        reference->DoCreate();
    }

    TForm* MainForm() const { return m_mainForm.data(); }
    // Whether Run shows the main form.
    bool ShowMainForm = true;

    // Shows the main form and runs the event loop until Terminate.
    void Run();
    // Handles the events that are waiting, then returns.
    void ProcessMessages();
    // Ends Run, also when called before Run or from another thread.
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }

    // Minimises every visible top-level window (frames included); the
    // application counts as minimised until one of them is restored.
    void Minimize();
    bool Minimized() const;
    // Restores the program's minimised windows (visible ones shown normal).
    void Restore();
    // True while Minimize minimises the windows: windows that refuse other
    // minimising let this one through.
    bool Minimizing() const { return m_minimizing; }
    // Sets the minimised state without touching a window (tests).
    void SetMinimized(bool minimized)
    {
        m_minimized = minimized;
        m_minimizedWindows.clear();
    }

    // Shows a message box and returns the button chosen (IDOK, IDYES ...).
    int MessageBox(const TQVString& text, const TQVString& caption, uint32_t flags = MB_OK);
    // Answers every message box instead of showing it: (text, caption, flags).
    std::function<int(const TQVString& text, const TQVString& caption, uint32_t flags)> MessageBoxHook;

    // Runs before any hint of the application shows (text, whether it shows,
    // its colour, wrap width and time-out).
    TShowHintEvent OnShowHint;
    // Makes the window every hint shows in; none: Qt's tool tip.
    THintWindowClass HintWindowClass;
    // The hint window of the class, once a hint has shown in it.
    THintWindow* HintWindow() const { return m_hintFilter ? m_hintFilter->HintWindow() : nullptr; }

    // The application's shortcut handler: asked for every key press before
    // the focused widget (ShortCutFilter). Setting it the first time puts the
    // filter on the application, after the filters already there, so that it
    // is asked before them.
    void SetOnShortCut(TShortCutEvent handler);
    const TShortCutEvent& OnShortCut() const { return m_onShortCut; }

    // Shows the exception's text in an error box captioned with the title.
    void HandleException(const std::exception& e);

    // The user's locale as the environment set it when the application began.
    const QLocale& UserLocale() const { return m_userLocale; }
    // Its decimal separator ("," under German settings).
    TQVString UserDecimalSeparator() const;

    // The command line: ParamStr(0) is the program, 1..ParamCount() the
    // parameters as given.
    int ParamCount() const;
    TQVString ParamStr(int index) const;

    QApplication& qt() { return *m_qt; }

private:
    void adoptForm(TForm* form);
    int showMessageBox(const TQVString& text, const TQVString& caption, uint32_t flags);

    std::unique_ptr<QApplication> m_qt;
    std::unique_ptr<HintFilter> m_hintFilter;
    TShortCutEvent m_onShortCut;
    std::unique_ptr<ShortCutFilter> m_shortCutFilter;
    std::vector<TQVString> m_arguments;
    std::vector<QPointer<TForm>> m_forms;
    QPointer<TForm> m_mainForm;
    QLocale m_userLocale;
    TQVString m_title;
    std::atomic<bool> m_terminated{false};
    bool m_minimized = false;
    bool m_minimizing = false;
    std::vector<QPointer<QWidget>> m_minimizedWindows;
};

// The application object while it lives, else null.
extern TApplication* Application;

// The command line of the application (0 and "" without one).
int ParamCount();
TQVString ParamStr(int index);
