/*
 * Sets up and takes down the program's QApplication, owns the forms and turns Windows-style
 * message box flags into a QMessageBox. The constructor copies the command line, makes the
 * QApplication and installs the hint filter; the destructor undoes this in an order that lets
 * widgets go while Qt still runs. Run and Terminate share an atomic flag, backed by a queued exit
 * for a loop that is already running. Error boxes take the same path as other boxes, through
 * MessageBoxHook if one is set.
 */
#include "TApplication.h"

#include "IndicatorContrastStyle.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMetaObject>

#include <clocale>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
{
    // Copied before the QApplication is made, because Qt removes the arguments it recognises from
    // argc and argv. ParamStr can so return them as they were given.
    for (int i = 0; i < argc; ++i)
        m_arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    m_qt = std::make_unique<QApplication>(argc, argv);
    // The application owns the style from here on.
    QApplication::setStyle(new IndicatorContrastStyle);
    // Qt has taken the process locale from the environment; numbers stay "C".
    m_userLocale = QLocale::system();
    std::setlocale(LC_NUMERIC, "C");
    // Forms come and go; the application ends by Terminate or its main form.
    QApplication::setQuitOnLastWindowClosed(false);
    m_hintFilter = std::make_unique<HintFilter>(OnShowHint, &HintWindowClass);
    m_qt->installEventFilter(m_hintFilter.get());
    // Set last, so that code going through the global finds the QApplication and the hint filter
    // in place.
    Application = this;
}

TApplication::~TApplication()
{
    // Forms first, newest first, while the QApplication still exists.
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        delete it->data();
    // The entries are QPointers: a form that was deleted earlier reads as null in the loop above,
    // and deleting null does nothing.
    m_forms.clear();
    m_qt->removeEventFilter(m_hintFilter.get());
    if (m_shortCutFilter)
        m_qt->removeEventFilter(m_shortCutFilter.get());
    m_shortCutFilter.reset();
    // The hint window is a widget: it goes while the QApplication exists.
    m_hintFilter.reset();
    m_qt.reset();
    // Cleared after the forms are gone, so their destructors can still use the global. The test
    // leaves it alone if it points to another object by now.
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetOnShortCut(TShortCutEvent handler)
{
    m_onShortCut = std::move(handler);
    // Installed once only. Qt asks the filter installed last first, so installing it again would
    // change its place among the filters.
    if (!m_shortCutFilter) {
        m_shortCutFilter = std::make_unique<ShortCutFilter>(m_onShortCut);
        m_qt->installEventFilter(m_shortCutFilter.get());
    }
}

// CreateForm calls this between the form's constructor and DoCreate, so OnCreate already sees
// MainForm() set. If the main form is deleted, its QPointer turns null and the next form adopted
// takes its place.
void TApplication::adoptForm(TForm* form)
{
    m_forms.emplace_back(form);
    if (m_mainForm.isNull())
        m_mainForm = form;
}

void TApplication::Run()
{
    // Terminate may have been called already, for instance from a form's OnCreate; the main form
    // then never shows.
    if (m_terminated.load())
        return;
    if (!m_mainForm.isNull() && ShowMainForm)
        m_mainForm->Show();
    // Showing the form can run code that calls Terminate, so the flag is read again before the
    // loop starts.
    if (m_terminated.load())
        return;
    QApplication::exec();
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    // The flag stops a Run that has not yet passed its checks; the queued call ends one that has.
    m_terminated.store(true);
    // Queued, so that it also ends a loop that has not started yet. exit,
    // not quit: quit first asks every window to close, and a form decides
    // its own close (it may refuse or only hide).
    QMetaObject::invokeMethod(m_qt.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

TQVString TApplication::UserDecimalSeparator() const
{
    return m_userLocale.decimalPoint().toStdString();
}

int TApplication::ParamCount() const
{
    // The program's own name is entry 0 and does not count: three entries give 2. An empty list
    // gives 0, not -1.
    return m_arguments.empty() ? 0 : static_cast<int>(m_arguments.size()) - 1;
}

TQVString TApplication::ParamStr(int index) const
{
    // The negative test comes first because the cast would turn -1 into a huge index. With three
    // entries, 2 is the last valid index and 3 gives "".
    if (index < 0 || static_cast<size_t>(index) >= m_arguments.size())
        return "";
    return m_arguments[static_cast<size_t>(index)];
}

int TApplication::MessageBox(const TQVString& text, const TQVString& caption, uint32_t flags)
{
    if (MessageBoxHook)
        return MessageBoxHook(text, caption, flags);
    return showMessageBox(text, caption, flags);
}

void TApplication::HandleException(const std::exception& e)
{
    MessageBox(e.what(), m_title, MB_OK | MB_ICONERROR);
}

namespace {

// The caption of a standard button as the German system shows it.
const char* GermanButtonCaption(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return "OK";
    // Both share one caption, which stays unambiguous because no set of buttons in showMessageBox
    // holds the two together.
    case QMessageBox::Cancel:
    case QMessageBox::Abort:
        return "Abbrechen";
    case QMessageBox::Retry:
        return "Wiederholen";
    case QMessageBox::Ignore:
        return "Ignorieren";
    case QMessageBox::Yes:
        return "Ja";
    case QMessageBox::No:
        return "Nein";
    default:
        return "";
    }
}

} // namespace

int TApplication::showMessageBox(const TQVString& text, const TQVString& caption, uint32_t flags)
{
    using SB = QMessageBox::StandardButton;
    // Kept in the order of the flag's name, because the default button is counted in it. The set
    // handed to QMessageBox has no order, and Qt places the buttons by the platform's layout.
    std::vector<SB> buttons;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {SB::Ok, SB::Cancel};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {SB::Abort, SB::Retry, SB::Ignore};
        break;
    case MB_YESNOCANCEL:
        buttons = {SB::Yes, SB::No, SB::Cancel};
        break;
    case MB_YESNO:
        buttons = {SB::Yes, SB::No};
        break;
    case MB_RETRYCANCEL:
        buttons = {SB::Retry, SB::Cancel};
        break;
    default:
        buttons = {SB::Ok};
        break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONASTERISK:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons set;
    for (SB button : buttons)
        set |= button;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), set,
                    QApplication::activeWindow());
    // Otherwise Qt guesses the format, and a text holding something like "<b>" could be shown as
    // markup instead of literally.
    box.setTextFormat(Qt::PlainText);
    // The buttons carry the German captions of the system's own boxes, not
    // Qt's untranslated English ones.
    for (SB button : buttons) {
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromUtf8(GermanButtonCaption(button)));
    }
    // The default button is a zero-based index held from bit 8 up: 0x100 gives 1, which is No in a
    // Yes/No box. An index beyond the last button falls back to the first one.
    const size_t defaultIndex = (flags & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    // clickedButton is null if the box ended without a button; NoButton then leads to the default
    // case.
    switch (clicked != nullptr ? box.standardButton(clicked) : SB::NoButton) {
    case SB::Ok:
        return IDOK;
    case SB::Cancel:
        return IDCANCEL;
    case SB::Abort:
        return IDABORT;
    case SB::Retry:
        return IDRETRY;
    case SB::Ignore:
        return IDIGNORE;
    case SB::Yes:
        return IDYES;
    case SB::No:
        return IDNO;
    default:
        // Without a known button, a plain OK box answers IDOK and the other types IDCANCEL, even
        // those that have no Cancel button.
        return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
}

int ParamCount()
{
    return Application != nullptr ? Application->ParamCount() : 0;
}

TQVString ParamStr(int index)
{
    return Application != nullptr ? Application->ParamStr(index) : TQVString();
}

void TApplication::Minimize()
{
    // Raised around the loop, so that a window asking Minimizing() during showMinimized gets true.
    m_minimizing = true;
    m_minimizedWindows.clear();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow()) {
            widget->showMinimized();
            m_minimizedWindows.emplace_back(widget);
        }
    }
    m_minimizing = false;
    m_minimized = true;
}

// Leaves m_minimized and the window list as they are; Minimized() notices the change from the
// state of the windows.
void TApplication::Restore()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isMinimized())
            widget->showNormal();
    }
}

bool TApplication::Minimized() const
{
    if (!m_minimized)
        return false;
    // Minimised until one of the windows it minimised is shown restored.
    for (const QPointer<QWidget>& widget : m_minimizedWindows) {
        // Deleted and hidden windows do not count as restored. With an empty list, as after
        // SetMinimized(true), the flag alone decides.
        if (widget && widget->isVisible() && !widget->isMinimized())
            return false;
    }
    return true;
}
