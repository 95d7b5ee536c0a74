#include "QVCorbaLink.h"

#include "QVCorbaNaming.h"
#include "QVHostLog.h"
#include "QVLog.h"

#include <omniORB4/omniORB.h>

#include <dlfcn.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

namespace {

// The naming calls give up after this long, so a naming service that does
// not answer holds neither a start nor a shutdown for longer.
constexpr unsigned long kNamingTimeoutMs = 2000;
constexpr std::chrono::seconds kRetryInterval(5);
// A caller that announces a message and then stalls would hold one of the
// ORB's threads (and its connection) for ever: omniORB counts such a
// connection as idle and closes connections idle for this long. A call in
// progress is not idle; a RIS whose idle connection was closed connects again.
constexpr int kIdleConnectionSeconds = 10;

// The consumer's endpoint when omniORB's configuration names none: this
// machine only. Without it omniORB listens on every interface, and anyone on
// the network could push study calls into the viewer.
constexpr const char* kLoopbackEndpoint = "giop:tcp:127.0.0.1:";

// Whether omniORB's configuration names an endpoint of its own: the
// environment variable ORBendPoint, or an "endPoint" line of the file that
// OMNIORB_CONFIG names (default /etc/omniORB.cfg).
bool endpointConfigured()
{
    const char* variable = std::getenv("ORBendPoint");
    if (variable != nullptr && *variable != '\0')
        return true;
    const char* named = std::getenv("OMNIORB_CONFIG");
    std::ifstream file(named != nullptr && *named != '\0' ? named : "/etc/omniORB.cfg");
    for (std::string line; std::getline(file, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const size_t end = line.find_first_of(" \t=:", start);
        std::string key = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "endpoint")
            return true;
    }
    return false;
}

std::string namingLocation(const QVCorbaSettings& settings)
{
    return settings.host + ":" + std::to_string(settings.port);
}

void logBound(const QVCorbaSettings& settings)
{
    writeCorbaLogLine(QV_LOG_INFO, "\"" + settings.name + "\" bound at the naming service at " +
                                       namingLocation(settings));
}

void logRefused(const QVCorbaSettings& settings, const std::string& reason)
{
    writeCorbaLogLine(QV_LOG_ERROR, "naming service at " + namingLocation(settings) + " refused \"" +
                                        settings.name + "\": " + reason);
}

// The state a start or a retry waits in: the naming service unreachable, or
// the name held by another's live consumer.
void logWaiting(const QVCorbaSettings& settings, int32_t result, const std::string& reason)
{
    if (result == QVCorbaLink::kNameHeld) {
        writeCorbaLogLine(QV_LOG_WARN, "\"" + settings.name + "\" at the naming service at " +
                                           namingLocation(settings) + " is held by " + reason +
                                           "; not taken over, trying again every 5 s");
        return;
    }
    writeCorbaLogLine(QV_LOG_WARN, "naming service at " + namingLocation(settings) + " unreachable (" + reason +
                                       "); trying again every 5 s");
}

} // namespace

void writeCorbaLogLine(int32_t level, const std::string& text, const char* file, int32_t line)
{
    // The program's entry, looked up once; the library's own copy of the log
    // is hidden and never opened.
    static const auto programLog = reinterpret_cast<THostLogLine>(::dlsym(RTLD_DEFAULT, HostLogEntryName));
    const std::string logged = "qv_corba: " + text;
    if (programLog != nullptr) {
        programLog(level, logged.c_str(), file, line);
        return;
    }
    const std::string withEnd = logged + "\n";
    std::fwrite(withEnd.data(), 1, withEnd.size(), stderr);
    std::fflush(stderr);
}

QVCorbaLink& QVCorbaLink::instance()
{
    // Never destroyed: the ORB's threads may still deliver while the process
    // ends, and the library is never unloaded.
    static QVCorbaLink& link = *new QVCorbaLink;
    return link;
}

bool QVCorbaLink::makeOrb(const QVCorbaSettings& settings)
{
    if (!CORBA::is_nil(m_orb))
        return true;
    const std::string traceLevel = std::to_string(settings.traceLevel);
    const std::string maxMessageSize = std::to_string(settings.maxMessageSize);
    const std::string connectTimeout = std::to_string(kNamingTimeoutMs);
    const std::string idlePeriod = std::to_string(kIdleConnectionSeconds);
    const bool ownEndpoint = endpointConfigured();
    const char* options[][2] = {{"traceLevel", traceLevel.c_str()},
                                {"giopMaxMsgSize", maxMessageSize.c_str()},
                                {"clientConnectTimeOutPeriod", connectTimeout.c_str()},
                                {"inConScanPeriod", idlePeriod.c_str()},
                                // A null name ends the list here.
                                {ownEndpoint ? nullptr : "endPoint", kLoopbackEndpoint},
                                {nullptr, nullptr}};
    int argc = 0;
    char* argv[] = {nullptr};
    m_orb = CORBA::ORB_init(argc, argv, "omniORB4", options);
    CORBA::Object_var object = m_orb->resolve_initial_references("RootPOA");
    m_poa = PortableServer::POA::_narrow(object);
    PortableServer::POAManager_var manager = m_poa->the_POAManager();
    manager->activate();
    return true;
}

int32_t QVCorbaLink::bind(Consumer& consumer, std::string& reason)
{
    try {
        CosNaming::NamingContext_var root =
            resolveNamingRoot(m_orb, consumer.settings.host, consumer.settings.port, kNamingTimeoutMs);
        // Another user's viewer keeps its name: taking it over would send
        // that user's calls to this one's screen.
        std::string holder;
        if (inspectCorbaName(root, consumer.name, consumer.reference, consumerOwner(), kNamingTimeoutMs, holder) ==
            CorbaNameHolder::Other) {
            reason = holder;
            return kNameHeld;
        }
        rebindCorbaName(root, consumer.name, consumer.reference);
        consumer.bound = true;
        return kBound;
    } catch (const CosNaming::NamingContext::NotFound&) {
        reason = "a part of the name is bound to something that is no naming context";
    } catch (const CosNaming::NamingContext::CannotProceed&) {
        reason = "the naming service cannot proceed with the name";
    } catch (const CosNaming::NamingContext::InvalidName&) {
        reason = "the naming service calls the name invalid";
    } catch (const CORBA::SystemException& e) {
        reason = describeCorbaException(e);
        return kNamingUnreachable;
    } catch (const CORBA::Exception& e) {
        reason = describeCorbaException(e);
    }
    return kNamingRefused;
}

int32_t QVCorbaLink::start(const std::string& folder, const std::string& configurationName,
                           TCorbaEventCallback callback, TCorbaEventCallback callback2)
{
    const std::lock_guard<std::mutex> lock(m_lifecycle);
    QVCorbaSettings settings;
    std::string reason;
    if (!readCorbaSettings(folder, configurationName, settings, reason)) {
        writeCorbaLogLine(QV_LOG_ERROR, reason);
        return kBadSettings;
    }
    CosNaming::Name name;
    if (!parseCorbaName(settings.name, name)) {
        writeCorbaLogLine(QV_LOG_ERROR, "Name \"" + settings.name + "\" is not a naming service name");
        return kBadSettings;
    }
    shutdownLocked();
    try {
        makeOrb(settings);
        auto consumer = std::make_unique<Consumer>();
        consumer->settings = settings;
        consumer->name = name;
        consumer->gate = std::make_shared<QVDeliveryGate>(callback, callback2);
        // The POA owns the servant once activated; the servant ends when its
        // last call has returned after deactivation.
        PortableServer::Servant_var<QVEventConsumer> servant = new QVEventConsumer(consumer->gate);
        consumer->id = m_poa->activate_object(servant);
        consumer->reference = m_poa->id_to_reference(consumer->id);
        m_consumer = std::move(consumer);
    } catch (const CORBA::Exception& e) {
        writeCorbaLogLine(QV_LOG_ERROR, "the ORB failed: " + describeCorbaException(e));
        return kOrbFailure;
    } catch (const std::exception& e) {
        writeCorbaLogLine(QV_LOG_ERROR, std::string("the ORB failed: ") + e.what());
        return kOrbFailure;
    }
    const int32_t result = bind(*m_consumer, reason);
    if (result == kBound) {
        logBound(settings);
    } else if (result == kNamingUnreachable || result == kNameHeld) {
        // Once: the retries stay silent until the state changes.
        logWaiting(settings, result, reason);
        startRetries(result);
    } else if (result == kNamingRefused) {
        logRefused(settings, reason);
    }
    return result;
}

int32_t QVCorbaLink::shutdown()
{
    const std::lock_guard<std::mutex> lock(m_lifecycle);
    return shutdownLocked();
}

int32_t QVCorbaLink::shutdownLocked()
{
    stopRetries();
    if (!m_consumer)
        return 0;
    const std::unique_ptr<Consumer> consumer = std::move(m_consumer);
    consumer->gate->close();
    try {
        // Returns at once; a call in progress completes on its own thread.
        m_poa->deactivate_object(consumer->id);
    } catch (const CORBA::Exception& e) {
        writeCorbaLogLine(QV_LOG_ERROR, "the consumer could not be deactivated: " + describeCorbaException(e));
    }
    if (!consumer->bound)
        return 0;
    try {
        CosNaming::NamingContext_var root =
            resolveNamingRoot(m_orb, consumer->settings.host, consumer->settings.port, kNamingTimeoutMs);
        unbindCorbaNameIfSame(root, consumer->name, consumer->reference);
    } catch (const CORBA::Exception& e) {
        writeCorbaLogLine(QV_LOG_ERROR, "\"" + consumer->settings.name + "\" could not be unbound at " +
                                            namingLocation(consumer->settings) + ": " + describeCorbaException(e));
        return 1;
    }
    return 0;
}

void QVCorbaLink::startRetries(int32_t result)
{
    {
        const std::lock_guard<std::mutex> lock(m_retryMutex);
        m_stopRetries = false;
    }
    // A process that ends without a shutdown would otherwise leave this
    // thread calling into omniORB while the library's own statics are being
    // destroyed. Handlers registered now run before the destructors of
    // statics built earlier, the ORB's among them.
    static const bool stopAtExit = [] {
        std::atexit([] { QVCorbaLink::instance().stopRetries(); });
        return true;
    }();
    (void)stopAtExit;
    m_retries = std::thread([this, result] { retryLoop(result); });
}

void QVCorbaLink::stopRetries()
{
    {
        const std::lock_guard<std::mutex> lock(m_retryMutex);
        m_stopRetries = true;
    }
    m_retryWake.notify_all();
    // An attempt in flight ends within the naming time-out.
    if (m_retries.joinable())
        m_retries.join();
}

void QVCorbaLink::retryLoop(int32_t lastResult)
{
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_retryMutex);
            if (m_retryWake.wait_for(lock, kRetryInterval, [this] { return m_stopRetries; }))
                return;
        }
        // The consumer stays while this thread runs: start and shutdown join
        // this thread before they change it.
        std::string reason;
        const int32_t result = bind(*m_consumer, reason);
        if (result == kBound) {
            logBound(m_consumer->settings);
            return;
        }
        if (result == kNamingRefused) {
            logRefused(m_consumer->settings, reason);
            return;
        }
        if (result != lastResult) {
            logWaiting(m_consumer->settings, result, reason);
            lastResult = result;
        }
    }
}
