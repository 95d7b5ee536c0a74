#pragma once
// A web browser control that records what it is asked to load instead of
// loading it, and the factory that gives forms such controls for a test's
// life: forms tested under the offscreen platform start no web engine.

#include "TCppWebBrowser.h"

#include <QPointer>

#include <string>
#include <vector>

namespace webtest {

struct BrowserCall
{
    // "load", "html" or "zoom".
    std::string what;
    std::string url;
    int32_t flags = 0;
    std::string html;
    double zoom = 0;
};

class RecordingWebBrowser : public TCppWebBrowser
{
public:
    using TCppWebBrowser::TCppWebBrowser;

    std::vector<BrowserCall> Calls;

    // The loads, as URLs.
    std::vector<std::string> Loads() const
    {
        std::vector<std::string> urls;
        for (const BrowserCall& call : Calls)
            if (call.what == "load")
                urls.push_back(call.url);
        return urls;
    }
    const BrowserCall* Last(const std::string& what) const
    {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->what == what)
                return &*it;
        return nullptr;
    }

protected:
    void Load(const QUrl& url, int32_t flags) override
    {
        Calls.push_back({"load", url.toString().toStdString(), flags, {}, 0});
        SetHasDocument(true);
    }
    void LoadHtml(const TQVString& html) override
    {
        Calls.push_back({"html", {}, 0, html, 0});
        SetHasDocument(true);
    }
    void ApplyZoom(double factor) override { Calls.push_back({"zoom", {}, 0, {}, factor}); }
};

// Every control made while it lives records; the controls made so far.
class RecordingBrowsers
{
public:
    RecordingBrowsers()
        : m_factory([this](QWidget* parent) {
              auto* browser = new RecordingWebBrowser(parent);
              m_made.emplace_back(browser);
              return browser;
          })
    {
    }
    // The control made last (null when none, or when it is gone).
    RecordingWebBrowser* last() const { return m_made.empty() ? nullptr : m_made.back().data(); }
    size_t made() const { return m_made.size(); }

private:
    std::vector<QPointer<RecordingWebBrowser>> m_made;
    ScopedWebBrowserFactory m_factory;
};

} // namespace webtest
