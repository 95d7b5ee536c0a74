#include "TCppWebBrowser.h"

#include <QDir>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* BlankPage = "about:blank";

// The page of the control: its navigations and script dialogs go through
// the control.
class WebBrowserPage : public QWebEnginePage
{
public:
    WebBrowserPage(QWebEngineProfile* profile, TCppWebBrowser* control, QObject* parent)
        : QWebEnginePage(profile, parent), m_control(control)
    {
    }

    // URLs of loads the control started itself, asked already.
    std::vector<QUrl> OwnLoads;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        const auto own = std::find_if(OwnLoads.begin(), OwnLoads.end(), [&url](const QUrl& load) {
            return load.matches(url, QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
        });
        const bool ownLoad = own != OwnLoads.end();
        if (ownLoad)
            OwnLoads.erase(own);
        return m_control->AcceptPageNavigation(url, ownLoad);
    }

    void javaScriptAlert(const QUrl& origin, const QString& message) override
    {
        if (!m_control->Silent())
            QWebEnginePage::javaScriptAlert(origin, message);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override
    {
        return m_control->Silent() ? false : QWebEnginePage::javaScriptConfirm(origin, message);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override
    {
        return m_control->Silent() ? false : QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
    }

private:
    TCppWebBrowser* m_control;
};

WebBrowserFactory& CurrentFactory()
{
    static WebBrowserFactory factory;
    return factory;
}

} // namespace

TCppWebBrowser::TCppWebBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TCppWebBrowser::~TCppWebBrowser()
{
    // The page goes before the profile it was made with.
    delete m_view;
    m_view = nullptr;
}

QUrl TCppWebBrowser::NavigationUrl(const TQVString& target)
{
    const QString text = QString::fromStdString(target);
    if (text == QLatin1String(BlankPage))
        return QUrl(text);
    if (QDir::isAbsolutePath(text)) {
        // A trailing "?" asks for the file with an empty query.
        const bool emptyQuery = text.endsWith(QLatin1Char('?'));
        QUrl url = QUrl::fromLocalFile(emptyQuery ? text.chopped(1) : text);
        if (emptyQuery)
            url.setQuery(QString(""));
        return url;
    }
    return QUrl(text);
}

void TCppWebBrowser::Navigate(const TQVString& target, int32_t flags)
{
    const QUrl url = NavigationUrl(target);
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(url.toString().toStdString(), cancel);
    if (cancel)
        return;
    m_location = url;
    Load(url, flags);
}

void TCppWebBrowser::ShowHtml(const TQVString& html)
{
    LoadHtml(html);
}

void TCppWebBrowser::ExecWB(int32_t command, int32_t, int32_t input)
{
    if (command != OLECMDID_OPTICAL_ZOOM || input <= 0)
        return;
    m_zoom = input / 100.0;
    ApplyZoom(m_zoom);
}

bool TCppWebBrowser::AcceptPageNavigation(const QUrl& url, bool ownLoad)
{
    if (ownLoad)
        return true;
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(url.toString().toStdString(), cancel);
    if (!cancel)
        m_location = url;
    return !cancel;
}

void TCppWebBrowser::Load(const QUrl& url, int32_t flags)
{
    if (m_view == nullptr) {
        // A blank page needs no engine.
        if (url.toString() == QLatin1String(BlankPage)) {
            m_hasDocument = true;
            return;
        }
        makeView();
    }
    m_profile->setHttpCacheType((flags & navNoReadFromCache) != 0 ? QWebEngineProfile::NoCache
                                                                  : QWebEngineProfile::MemoryHttpCache);
    m_clearHistory = (flags & navNoHistory) != 0;
    auto* page = static_cast<WebBrowserPage*>(m_view->page());
    page->OwnLoads.push_back(url);
    page->load(url);
}

void TCppWebBrowser::LoadHtml(const TQVString& html)
{
    if (m_view == nullptr)
        makeView();
    m_clearHistory = true;
    auto* page = static_cast<WebBrowserPage*>(m_view->page());
    // The page's own URL for the text (setHtml's data URL).
    page->OwnLoads.push_back(QUrl(QStringLiteral("data:text/html;charset=UTF-8,")));
    page->setHtml(QString::fromStdString(html), QUrl());
}

void TCppWebBrowser::ApplyZoom(double factor)
{
    if (m_view != nullptr)
        m_view->setZoomFactor(factor);
}

void TCppWebBrowser::makeView()
{
    // A profile of the control's own, in memory only.
    m_profile = new QWebEngineProfile(this);
    QWebEngineSettings* settings = m_profile->settings();
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

    m_view = new QWebEngineView(this);
    auto* page = new WebBrowserPage(m_profile, this, m_view);
    m_view->setPage(page);
    m_view->setZoomFactor(m_zoom);
    layout()->addWidget(m_view);

    QObject::connect(page, &QWebEnginePage::loadStarted, this, [this] { m_busy = true; });
    QObject::connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (!url.isEmpty())
            m_hasDocument = true;
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool) {
        m_busy = false;
        if (m_clearHistory)
            page->history()->clear();
        // The zoom holds for every page, not only the one it was set on.
        page->setZoomFactor(m_zoom);
    });
}

TCppWebBrowser* MakeWebBrowser(QWidget* parent)
{
    if (const WebBrowserFactory& factory = CurrentFactory())
        return factory(parent);
    return new TCppWebBrowser(parent);
}

ScopedWebBrowserFactory::ScopedWebBrowserFactory(WebBrowserFactory factory)
    : m_saved(std::exchange(CurrentFactory(), std::move(factory)))
{
}

ScopedWebBrowserFactory::~ScopedWebBrowserFactory()
{
    CurrentFactory() = std::move(m_saved);
}
