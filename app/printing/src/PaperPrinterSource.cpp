#include "PaperPrinterSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinterInfo>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class SystemPrinterSource final : public PaperPrinterSource
{
public:
    std::vector<TQVString> Names() override
    {
        std::vector<TQVString> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(name.toStdString());
        return names;
    }
};

// The print support libraries mapped ahead on a worker. The first ask for the
// printers loads Qt's print support plugin and the print system's client
// library behind it, whose mapping and relocation take the start several
// milliseconds; done ahead, the plugin's own load on the GUI thread finds them
// mapped. Only the libraries are opened here: the plugin is made, and the
// print system asked, on the GUI thread as before.
class PrintSupportAhead
{
public:
    void Start()
    {
        const std::lock_guard<std::mutex> held(m_lock);
        if (m_started)
            return;
        m_started = true;
        // The folders Qt looks for plugins in, asked here on the GUI thread.
        std::vector<std::string> folders;
        for (const QString& path : QCoreApplication::libraryPaths())
            folders.push_back(QDir(path).filePath("printsupport").toStdString());
        try {
            m_worker = std::thread([this, folders = std::move(folders)] {
                for (const std::string& folder : folders) {
                    const QDir dir(QString::fromStdString(folder));
                    for (const QString& name : dir.entryList({"*.so"}, QDir::Files)) {
                        void* handle = ::dlopen(dir.filePath(name).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
                        if (handle == nullptr)
                            continue;
                        const std::lock_guard<std::mutex> done(m_lock);
                        m_handles.push_back(handle);
                    }
                }
            });
        } catch (const std::system_error&) {
            // Without a thread the plugin is loaded where it is first asked for.
        }
    }

    ~PrintSupportAhead()
    {
        if (m_worker.joinable())
            m_worker.join();
        // Qt holds its own reference to a plugin it loaded.
        for (void* handle : m_handles)
            ::dlclose(handle);
    }

private:
    std::mutex m_lock;
    bool m_started = false;
    std::vector<void*> m_handles;
    // Last: joined before the handles go.
    std::thread m_worker;
};

PrintSupportAhead& SupportAhead()
{
    static PrintSupportAhead ahead;
    return ahead;
}

} // namespace

std::unique_ptr<PaperPrinterSource> MakeSystemPrinterSource()
{
    return std::make_unique<SystemPrinterSource>();
}

void LoadPrintSupportAhead()
{
    SupportAhead().Start();
}
