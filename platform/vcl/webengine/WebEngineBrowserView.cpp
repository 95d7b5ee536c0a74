/*
 * Connects a browser control to Qt WebEngine in both directions. The control's loads and zoom go
 * down to the page; the page asks the control about main frame navigations and reports load start,
 * a new URL and load end back to it. A load started here is first noted in OwnLoads, so that the
 * navigation request it causes can be told from one the page or user started. The view is built on
 * the control as parent and refers to it throughout, so the control must outlive it.
 */
#include "WebEngineBrowserView.h"

#include "TCppWebBrowser.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The page of a control: its navigations and script dialogs go through the
// control.
class WebBrowserPage : public QWebEnginePage
{
public:
    WebBrowserPage(QWebEngineProfile* profile, TCppWebBrowser& control, QObject* parent)
        : QWebEnginePage(profile, parent), m_control(control)
    {
    }

    // URLs of loads the control started itself, asked already.
    std::vector<QUrl> OwnLoads;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Frames inside a page load without the control being asked.
        if (!isMainFrame)
            return true;
        const auto own = std::find_if(OwnLoads.begin(), OwnLoads.end(), [&url](const QUrl& load) {
            return load.matches(url, QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
        });
        const bool ownLoad = own != OwnLoads.end();
        if (ownLoad)
            OwnLoads.erase(own);
        return m_control.AcceptPageNavigation(url, ownLoad);
    }

    void javaScriptAlert(const QUrl& origin, const QString& message) override
    {
        if (!m_control.Silent())
            QWebEnginePage::javaScriptAlert(origin, message);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override
    {
        // A silent control answers as if the user had cancelled.
        return m_control.Silent() ? false : QWebEnginePage::javaScriptConfirm(origin, message);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override
    {
        return m_control.Silent() ? false : QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
    }

private:
    TCppWebBrowser& m_control;
};

class WebEngineBrowserView : public WebBrowserView
{
public:
    explicit WebEngineBrowserView(TCppWebBrowser& control)
    {
        // The profile lives with the control; the view (with its page) goes
        // first, in the destructor.
        m_profile = new QWebEngineProfile(&control);
        QWebEngineSettings* settings = m_profile->settings();
        settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

        m_view = new QWebEngineView(&control);
        m_page = new WebBrowserPage(m_profile, control, m_view);
        m_view->setPage(m_page);
        // The view is the context object of these connections, so they end with it and no handler
        // runs on a deleted view.
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [&control] { control.EngineLoadStarted(); });
        QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view, [&control](const QUrl& url) {
            if (!url.isEmpty())
                control.EngineUrlCommitted();
        });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this, &control](bool) {
            // The flag is that of the last Load or LoadHtml, so it also holds for pages reached by
            // links from there.
            if (m_clearHistory)
                m_page->history()->clear();
            // The zoom holds for every page, not only the one it was set on.
            m_page->setZoomFactor(m_zoom);
            control.EngineLoadFinished();
        });
    }
    ~WebEngineBrowserView() override { delete m_view; }

    WebEngineBrowserView(const WebEngineBrowserView&) = delete;
    WebEngineBrowserView& operator=(const WebEngineBrowserView&) = delete;

    QWidget* Widget() override { return m_view; }

    void Load(const QUrl& url, int32_t flags) override
    {
        // Set before the load starts, so that it counts for this load; the next Load chooses
        // again.
        m_profile->setHttpCacheType((flags & navNoReadFromCache) != 0 ? QWebEngineProfile::NoCache
                                                                      : QWebEngineProfile::MemoryHttpCache);
        m_clearHistory = (flags & navNoHistory) != 0;
        // Noted before load(), since acceptNavigationRequest looks for it there.
        m_page->OwnLoads.push_back(url);
        m_page->load(url);
    }

    void LoadHtml(const TQVString& html) override
    {
        m_clearHistory = true;
        // The text's page has setHtml's data URL.
        m_page->OwnLoads.push_back(QUrl(QStringLiteral("data:text/html;charset=UTF-8,")));
        m_page->setHtml(QString::fromStdString(html), QUrl());
    }

    void SetZoom(double factor) override
    {
        // Kept because loadFinished sets it again: a factor of 1.5 set on one page is still 1.5 on
        // the next.
        m_zoom = factor;
        m_page->setZoomFactor(factor);
    }

private:
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    WebBrowserPage* m_page = nullptr;
    double m_zoom = 1.0;
    bool m_clearHistory = false;
};

} // namespace

std::unique_ptr<WebBrowserView> MakeWebEngineBrowserView(TCppWebBrowser& control)
{
    return std::make_unique<WebEngineBrowserView>(control);
}

extern "C" WebBrowserView* DevodirMakeWebEngineView(TCppWebBrowser* control)
{
    // release() keeps the view alive past the return, since a C entry passes a plain pointer.
    return control != nullptr ? MakeWebEngineBrowserView(*control).release() : nullptr;
}
