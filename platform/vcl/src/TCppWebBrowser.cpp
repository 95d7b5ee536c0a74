/*
 * Keeps the address, zoom and load state of a browser control and leaves the page itself to an
 * engine view made on demand. Navigate turns the target into a URL, asks OnBeforeNavigate2, notes
 * the location and calls the virtual Load, which makes the view through the installed maker if
 * needed. The view reports back through AcceptPageNavigation and the Engine methods.
 */
#include "TCppWebBrowser.h"

#include "QVLog.h"

#include <QDir>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr const char* BlankPage = "about:blank";

// A static inside a function is made at its first use, so it is ready even for a caller that runs
// during static initialisation.
WebBrowserFactory& CurrentFactory()
{
    static WebBrowserFactory factory;
    return factory;
}

WebBrowserViewMaker& CurrentViewMaker()
{
    static WebBrowserViewMaker maker;
    return maker;
}

} // namespace

void SetWebBrowserViewMaker(WebBrowserViewMaker maker)
{
    CurrentViewMaker() = std::move(maker);
}

TCppWebBrowser::TCppWebBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TCppWebBrowser::~TCppWebBrowser() = default;

QWidget* TCppWebBrowser::View() const
{
    return m_view ? m_view->Widget() : nullptr;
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
    // Set only after the handler agreed, so a cancelled navigation keeps the old location.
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
    // An input of 150 gives 1.5. The factor is stored even without a view; makeView passes it on
    // later.
    m_zoom = input / 100.0;
    ApplyZoom(m_zoom);
}

bool TCppWebBrowser::AcceptPageNavigation(const QUrl& url, bool ownLoad)
{
    // Navigate has already asked the handler about this load; asking again would raise the event
    // twice.
    if (ownLoad)
        return true;
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(url.toString().toStdString(), cancel);
    if (!cancel)
        m_location = url;
    return !cancel;
}

bool TCppWebBrowser::makeView()
{
    if (m_view)
        return true;
    const WebBrowserViewMaker& maker = CurrentViewMaker();
    if (maker)
        m_view = maker(*this);
    // m_view stays empty after a failure, so the next load tries the maker again.
    if (!m_view) {
        QV_LOG(QV_LOG_ERROR, "The web browser control has no engine: the page is not shown");
        return false;
    }
    m_view->SetZoom(m_zoom);
    layout()->addWidget(m_view->Widget());
    return true;
}

void TCppWebBrowser::Load(const QUrl& url, int32_t flags)
{
    // A blank page needs no engine.
    if (!m_view && url.toString() == QLatin1String(BlankPage)) {
        // No engine will report a commit here, so the flag is set directly. Once a view exists,
        // blank pages go through it too.
        m_hasDocument = true;
        return;
    }
    if (makeView())
        m_view->Load(url, flags);
}

void TCppWebBrowser::LoadHtml(const TQVString& html)
{
    if (makeView())
        m_view->LoadHtml(html);
}

void TCppWebBrowser::ApplyZoom(double factor)
{
    if (m_view)
        m_view->SetZoom(factor);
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
    // Puts back the factory found at construction, so nested scopes must end in reverse order.
    CurrentFactory() = std::move(m_saved);
}
