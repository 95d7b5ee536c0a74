#pragma once
// The web browser control of the forms, over a web engine's view (Qt
// WebEngine in the program):
// - Navigate(target, flags) first asks OnBeforeNavigate2, which may cancel;
//   navigations the page starts itself (a link, a script) ask it as well.
//   An absolute path becomes a file URL (a trailing "?" an empty query),
//   "about:blank" stays, anything else is taken as a URL. Flag 2
//   (navNoHistory) clears the history once the page has loaded, flag 4
//   (navNoReadFromCache) loads without HTTP cache.
// - The engine's view is made at the first navigation to anything but
//   "about:blank": a form that only ever shows a blank page starts no engine.
// - Silent: the page's script dialogs (alert, confirm, prompt) are answered
//   at once without a window.
// - ExecWB(63, option, percent): the page's zoom factor percent / 100, kept
//   for every later page.
// - HTML without a character set of its own reads as UTF-8; PDF files show
//   in the engine's PDF viewer.
// The engine's view comes from the maker the program installs at its start
// (InstallWebEngineBrowser, WebEngineBrowserView.h); the class library
// itself links no engine, whose libraries set up state of their own when
// they are loaded. Without a maker a page other than "about:blank" is not
// shown (an ERROR line). Forms take their control from MakeWebBrowser,
// whose factory a test may replace (ScopedWebBrowserFactory) with a control
// that records what it is asked instead of loading it. GUI thread only.

#include "TQVString.h"

#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class TCppWebBrowser;

// Navigation flags.
constexpr int32_t navNoHistory = 2;
constexpr int32_t navNoReadFromCache = 4;
// The one command of ExecWB: the optical zoom, input the percentage.
constexpr int32_t OLECMDID_OPTICAL_ZOOM = 63;
constexpr int32_t OLECMDEXECOPT_PROMPTUSER = 1;

// The engine beneath a control: made at the control's first page other than
// "about:blank", a child widget of the control.
class WebBrowserView
{
public:
    virtual ~WebBrowserView() = default;
    virtual QWidget* Widget() = 0;
    // Loads a URL with the navigation flags (history, cache).
    virtual void Load(const QUrl& url, int32_t flags) = 0;
    // Shows a page given as HTML text.
    virtual void LoadHtml(const TQVString& html) = 0;
    virtual void SetZoom(double factor) = 0;
};
using WebBrowserViewMaker = std::function<std::unique_ptr<WebBrowserView>(TCppWebBrowser& control)>;
// The maker of every control's engine (the program's start installs it).
void SetWebBrowserViewMaker(WebBrowserViewMaker maker);

class TCppWebBrowser : public QWidget
{
public:
    explicit TCppWebBrowser(QWidget* parent);
    ~TCppWebBrowser() override;

    TCppWebBrowser(const TCppWebBrowser&) = delete;
    TCppWebBrowser& operator=(const TCppWebBrowser&) = delete;

    // The URL a navigation target stands for (see above).
    static QUrl NavigationUrl(const TQVString& target);

    // Navigates to a target; nothing happens when OnBeforeNavigate2 cancels.
    void Navigate(const TQVString& target, int32_t flags = 0);
    // Shows a page of the program's own, given as HTML text (no navigation
    // event: the page is not a target).
    void ShowHtml(const TQVString& html);

    bool Silent() const { return m_silent; }
    void SetSilent(bool silent) { m_silent = silent; }

    // Runs a command on the page; only OLECMDID_OPTICAL_ZOOM is known, any
    // other is ignored.
    void ExecWB(int32_t command, int32_t option, int32_t input);
    // The zoom factor set last (1 at start).
    double ZoomFactor() const { return m_zoom; }

    // A navigation has been committed (the page shows a document).
    bool HasDocument() const { return m_hasDocument; }
    // A page is loading.
    bool Busy() const { return m_busy; }
    // The URL of the page shown (or being loaded) last.
    QUrl LocationURL() const { return m_location; }

    // The engine's view widget, null until the first page other than
    // about:blank.
    QWidget* View() const;

    // (URL, cancel): before every navigation of the control.
    std::function<void(const TQVString& url, bool& cancel)> OnBeforeNavigate2;

    // What the engine tells its control: a navigation the page starts
    // (true lets it go on; the control's own loads were asked already), a
    // load begun, a URL committed, a load ended.
    bool AcceptPageNavigation(const QUrl& url, bool ownLoad);
    void EngineLoadStarted() { m_busy = true; }
    void EngineUrlCommitted() { m_hasDocument = true; }
    void EngineLoadFinished() { m_busy = false; }

protected:
    // Loads a URL the navigation let through, with the navigation flags.
    virtual void Load(const QUrl& url, int32_t flags);
    // Loads a page of the program's own.
    virtual void LoadHtml(const TQVString& html);
    // Applies a zoom factor to the page shown.
    virtual void ApplyZoom(double factor);

    void SetHasDocument(bool hasDocument) { m_hasDocument = hasDocument; }
    void SetBusy(bool busy) { m_busy = busy; }

private:
    bool makeView();

    std::unique_ptr<WebBrowserView> m_view;
    QUrl m_location;
    double m_zoom = 1.0;
    bool m_silent = false;
    bool m_hasDocument = false;
    bool m_busy = false;
};

// The control a form gets: the factory's, or a real one.
using WebBrowserFactory = std::function<TCppWebBrowser*(QWidget* parent)>;
TCppWebBrowser* MakeWebBrowser(QWidget* parent);

// Replaces the factory for its own life (tests that must start no engine).
class ScopedWebBrowserFactory
{
public:
    explicit ScopedWebBrowserFactory(WebBrowserFactory factory);
    ~ScopedWebBrowserFactory();
    ScopedWebBrowserFactory(const ScopedWebBrowserFactory&) = delete;
    ScopedWebBrowserFactory& operator=(const ScopedWebBrowserFactory&) = delete;

private:
    WebBrowserFactory m_saved;
};
