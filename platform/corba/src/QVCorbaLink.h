#pragma once
// The library's one event link: one ORB per process, made at the first
// start with the settings of that moment, and at most one consumer at a time,
// bound under its name at the naming service. Starting and shutting down are
// serialised; a start that finds no naming service, or its name held by a
// live consumer of another user or program, keeps trying every five seconds
// in the background until bound or shut down. Such a name is never taken
// over (calls would land in another user's viewer); a name bound to a
// consumer that is gone, or to one of the same user's instances (the one in
// front takes the link), is. Failures and the link's state (bound, the
// naming service unreachable, the name held) are written as one line
// "qv_corba: ..." each into the program's log; the state once, and again when
// it changes, not at every retry.

#include "ImagingEntries.h"
#include "QVCorbaSettings.h"
#include "QVEventConsumer.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QVCorbaLink
{
public:
    // Results of start().
    static constexpr int32_t kBound = 0;
    static constexpr int32_t kNamingUnreachable = 1;
    static constexpr int32_t kNameHeld = CorbaInitNameHeld;
    static constexpr int32_t kBadSettings = -1;
    static constexpr int32_t kOrbFailure = -2;
    static constexpr int32_t kNamingRefused = -3;

    // The library's link; it lives until the process ends, as the ORB's
    // threads may still run while the process ends.
    static QVCorbaLink& instance();

    QVCorbaLink(const QVCorbaLink&) = delete;
    QVCorbaLink& operator=(const QVCorbaLink&) = delete;

    // Reads the settings of the configuration `configurationName` in
    // `folder`, activates a new consumer delivering to the callbacks and binds
    // it. An earlier consumer is shut down first.
    int32_t start(const std::string& folder, const std::string& configurationName, TCorbaEventCallback callback,
                  TCorbaEventCallback callback2);
    // Stops the retries, closes the consumer to new deliveries without
    // waiting for one in progress, and unbinds its name while it still names
    // this consumer. 0, or 1 when the naming service could not be reached.
    int32_t shutdown();

private:
    QVCorbaLink() = default;

    struct Consumer
    {
        QVCorbaSettings settings;
        CosNaming::Name name;
        std::shared_ptr<QVDeliveryGate> gate;
        PortableServer::ObjectId_var id;
        CORBA::Object_var reference;
        bool bound = false;
    };

    bool makeOrb(const QVCorbaSettings& settings);
    // One attempt at binding the consumer: kBound, kNamingUnreachable,
    // kNameHeld or kNamingRefused (with `reason`).
    int32_t bind(Consumer& consumer, std::string& reason);
    int32_t shutdownLocked();
    // Retries after a start that ended with `result` (unreachable or held).
    void startRetries(int32_t result);
    void stopRetries();
    void retryLoop(int32_t lastResult);

    std::mutex m_lifecycle;
    CORBA::ORB_var m_orb;
    PortableServer::POA_var m_poa;
    std::unique_ptr<Consumer> m_consumer;

    std::thread m_retries;
    std::mutex m_retryMutex;
    std::condition_variable m_retryWake;
    bool m_stopRetries = false;
};

// Writes one line "qv_corba: <text>" at `level` (QV_LOG_ERROR, ...) into the
// log of the program that loaded the library, or to standard error in a
// program that offers no log (QVHostLog.h, DevodirLogLine).
// The caller's place comes from the compiler's builtins: clang 14 offers no
// std::source_location over this standard library.
void writeCorbaLogLine(int32_t level, const std::string& text, const char* file = __builtin_FILE(),
                       int32_t line = __builtin_LINE());
