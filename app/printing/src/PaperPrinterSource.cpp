#include "PaperPrinterSource.h"

#include <QPrinterInfo>

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

std::vector<TQVString> QueryPrinterNames()
{
    std::vector<TQVString> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

// The print system's names asked once on a worker, ahead of the print
// window's first look: the first ask loads the print support and its client
// library, which takes the start several milliseconds. The first caller takes
// the names whole, waiting for the worker if it has not finished; every later
// ask goes to the print system again.
class PrinterNamesAhead
{
public:
    void Start()
    {
        const std::lock_guard<std::mutex> held(m_lock);
        if (m_started)
            return;
        m_started = true;
        try {
            m_worker = std::thread([this] {
                std::vector<TQVString> names = QueryPrinterNames();
                const std::lock_guard<std::mutex> done(m_lock);
                m_names = std::move(names);
            });
        } catch (const std::system_error&) {
            // Without a thread the first ask goes to the print system in place.
        }
    }

    // The names listed ahead, once; nothing when none were asked for.
    std::optional<std::vector<TQVString>> Take()
    {
        std::thread worker;
        {
            const std::lock_guard<std::mutex> held(m_lock);
            worker = std::move(m_worker);
        }
        if (worker.joinable())
            worker.join();
        const std::lock_guard<std::mutex> held(m_lock);
        std::optional<std::vector<TQVString>> names;
        names.swap(m_names);
        return names;
    }

    ~PrinterNamesAhead()
    {
        if (m_worker.joinable())
            m_worker.join();
    }

private:
    std::mutex m_lock;
    bool m_started = false;
    std::optional<std::vector<TQVString>> m_names;
    std::thread m_worker;
};

PrinterNamesAhead& NamesAhead()
{
    static PrinterNamesAhead ahead;
    return ahead;
}

class SystemPrinterSource final : public PaperPrinterSource
{
public:
    std::vector<TQVString> Names() override
    {
        if (std::optional<std::vector<TQVString>> ahead = NamesAhead().Take())
            return std::move(*ahead);
        return QueryPrinterNames();
    }
};

} // namespace

std::unique_ptr<PaperPrinterSource> MakeSystemPrinterSource()
{
    return std::make_unique<SystemPrinterSource>();
}

void ListSystemPrintersAhead()
{
    NamesAhead().Start();
}
