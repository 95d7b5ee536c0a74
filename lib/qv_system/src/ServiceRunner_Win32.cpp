#include "ServiceRunner_Win32.h"

#include "IServiceApplication.h"
#include "QVException.h"
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"
#include "ServiceDependencyWatcher_Win32.h"
#include "ServiceInstaller_Win32.h"
#include "Service_Win32.h"

#include <csignal>
#include <loki/Singleton.h>
#include <pthread.h>

namespace {

const int64_t WatcherStopWaitMs = 10000;

struct Switch {
    int key;
    const char* forms[4];
    bool takesValue;
};

const Switch Switches[] = {
    {ServiceRunner_Win32::OptionInstall, {"-i", "-install", "/i", "/install"}, false},
    {ServiceRunner_Win32::OptionUninstall, {"-u", "-uninstall", "/u", "/uninstall"}, false},
    {ServiceRunner_Win32::OptionService, {"-s", "-service", "/s", "/service"}, false},
    {ServiceRunner_Win32::OptionTenant, {"-t", "-tenant", "/t", "/tenant"}, true},
    {ServiceRunner_Win32::OptionDepends, {"-d", "-depends", "/d", "/depends"}, true},
    {ServiceRunner_Win32::OptionWorkdir, {"-w", "-workdir", "/w", "/workdir"}, true},
    {ServiceRunner_Win32::OptionName, {"-n", "-name", "/n", "/name"}, true},
    {ServiceRunner_Win32::OptionIgnore, {"-g", "-ignore", "/g", "/ignore"}, false},
    {ServiceRunner_Win32::OptionExtern, {"-e", "-extern", "/e", "/extern"}, false},
};

const Switch* findSwitch(const TQVString& word)
{
    for (const Switch& candidate : Switches) {
        for (const char* form : candidate.forms) {
            if (word == form)
                return &candidate;
        }
    }
    return nullptr;
}

TQVString valueOf(const ServiceRunner_Win32::Options& options, int key)
{
    const auto it = options.find(key);
    return it == options.end() ? TQVString() : it->second;
}

// Blocks the stop signals of the calling thread (and of the threads it
// starts afterwards) while it lives, so that one thread can take them.
class StopSignalBlock
{
public:
    StopSignalBlock()
    {
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &stopSignals, &m_previous);
    }
    ~StopSignalBlock() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

    StopSignalBlock(const StopSignalBlock&) = delete;
    StopSignalBlock& operator=(const StopSignalBlock&) = delete;

private:
    sigset_t m_previous;
};

} // namespace

ServiceRunner_Win32::ServiceRunner_Win32(IService* service, std::unique_ptr<IServiceInstaller> installer)
    : m_service(dynamic_cast<Service_Win32*>(service)), m_installer(std::move(installer))
{
    if (m_service == nullptr)
        throw QVSystemException("This is not a Win32 service or the service is NULL.", __FILE__, __LINE__);
    if (!m_installer)
        m_installer = std::make_unique<ServiceInstaller_Win32>();
}

ServiceRunner_Win32::~ServiceRunner_Win32() = default;

ServiceRunner_Win32::Options ServiceRunner_Win32::parse(int argc, char** argv)
{
    Options options;
    if (argc <= 0 || argv == nullptr)
        return options;
    options[OptionProgram] = argv[0] != nullptr ? argv[0] : "";
    for (int i = 1; i < argc; ++i) {
        const TQVString word = argv[i] != nullptr ? argv[i] : "";
        const Switch* found = findSwitch(word);
        if (found == nullptr)
            continue;
        if (!found->takesValue) {
            options[found->key] = TQVString();
            continue;
        }
        // The value is taken, and then looked at as a switch of its own too.
        if (i + 1 < argc && argv[i + 1] != nullptr) {
            options[found->key] = argv[i + 1];
            continue;
        }
        switch (found->key) {
        case OptionTenant:
            throw QVSystemException("No value for option [-t/-tenant].", __FILE__, __LINE__);
        case OptionWorkdir:
            throw QVSystemException("No value for option [-w/-workdir].", __FILE__, __LINE__);
        case OptionName:
            throw QVSystemException("No value for option [-n/-name].", __FILE__, __LINE__);
        default:
            break; // a depends switch without a value is ignored
        }
    }
    if (options.count(OptionInstall) != 0 && options.count(OptionWorkdir) == 0)
        throw QVSystemException("Option [-w/-workdir] is required for [-i/-install].", __FILE__, __LINE__);
    return options;
}

int ServiceRunner_Win32::run(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    IServiceApplication* application = m_service->getApplication();
    application->setWorkDirectory(valueOf(options, OptionWorkdir));
    if (options.count(OptionName) != 0)
        application->setName(valueOf(options, OptionName));

    if (options.count(OptionInstall) != 0) {
        m_installer->install(m_service, valueOf(options, OptionWorkdir), valueOf(options, OptionTenant),
                             valueOf(options, OptionDepends), options.count(OptionIgnore) != 0,
                             options.count(OptionExtern) != 0);
        return 0;
    }
    if (options.count(OptionUninstall) != 0) {
        m_installer->uninstall(m_service, valueOf(options, OptionTenant));
        return 0;
    }
    if (options.count(OptionService) != 0) {
        std::vector<TQVString> words;
        for (int i = 0; i < argc; ++i)
            words.emplace_back(argv[i] != nullptr ? argv[i] : "");
        return dispatch(words);
    }
    m_service->runInConsole(argc, argv);
    return 0;
}

int ServiceRunner_Win32::dispatch(const std::vector<TQVString>& words)
{
    // Before any thread starts, so that every thread leaves SIGTERM and
    // SIGINT to the service's own signal thread.
    StopSignalBlock block;
    auto watcher = std::make_unique<ServiceDependencyWatcher_Win32>(m_service);
    std::unique_ptr<IQVThread> thread =
        Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createThread(watcher.get(), false, false);
    if (thread)
        thread->start();

    const int exitCode = m_service->runAsService(words);

    if (thread) {
        thread->requestStop();
        watcher->wake();
        if (!thread->wait(WatcherStopWaitMs)) {
            // Neither object may go while the thread still runs the watcher.
            QV_LOG(QV_LOG_ERROR, "Service watcher did not stop in time");
            while (!thread->wait(-1)) {
            }
        }
    }
    // The watcher asks its thread whether it runs, so it goes first.
    watcher.reset();
    thread.reset();
    return exitCode;
}
