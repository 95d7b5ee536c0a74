// Starting and shutting the event link down, two program instances, bad
// settings, a naming service that is missing or killed, a killed RIS, and
// what the library exports.

#include "EventLinkTestSupport.h"

#include <signal.h>

#include <thread>

namespace linktest {
namespace {

// Polls the naming service until `name` is bound (or the deadline passes).
std::string waitForBinding(const corbatest::NamingServicePeer& naming, const std::string& name,
                           std::chrono::milliseconds deadline)
{
    // The steady clock keeps the deadline unaffected by changes of the system time. The deadline
    // is checked only between lookups, so a slow lookup can run past it.
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        const std::string ior = naming.resolve(name);
        if (!ior.empty())
            return ior;
        std::this_thread::sleep_for(200ms);
    }
    return "";
}

// Follows one reference through shutdown and a second start. The peer's exit code tells the
// failures apart: 2 when the name is no longer bound, 4 when a reference obtained earlier is no
// longer served, 0 when the call went through.
TEST_F(EventLinkTest, ShutdownUnbindsClosesTheOldReferenceAndAStartBindsAgain)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    // Kept from before the shutdown, because afterwards the name can no longer supply it.
    const std::string old = m_naming.resolve("DevodirEvents");
    ASSERT_FALSE(old.empty());
    ASSERT_EQ(host->command("shutdown"), "shutdown 0");
    EXPECT_EQ(m_naming.resolve("DevodirEvents"), "");
    EXPECT_EQ(peer(join(byName(), {"--key", "60", "--text", "unbound"})), 2);
    EXPECT_EQ(peer({"--ior", old, "--key", "60", "--text", "late"}), 4);

    ASSERT_EQ(host->command("init"), "init 0");
    const std::string again = m_naming.resolve("DevodirEvents");
    ASSERT_FALSE(again.empty());
    // The second start must give out a different reference. If it were the same, a caller still
    // holding the old one would reach the new consumer, and the push below would not end with 4.
    EXPECT_NE(again, old);
    EXPECT_EQ(peer({"--ior", old, "--key", "60", "--text", "late"}), 4);
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "again"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("again"));
    EXPECT_FALSE(host->nextDelivery(delivery, 300ms)) << "the late pushes were delivered";
}

// Shutdown must neither wait for a running callback nor cut it off: the host answers first, and
// the held call then ends normally for both sides.
TEST_F(EventLinkTest, ShutdownReturnsAtOnceWhileADeliveryIsHeldAndThatDeliveryCompletes)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    const std::string ior = m_naming.resolve("DevodirEvents");
    ASSERT_EQ(host->command("hold"), "hold");
    corbatest::ChildProcess held;
    startPeer(held, join(byName(), {"--key", "60", "--text", "held"}));
    // Waits until the callback for key 60 has begun. Without this the shutdown could overtake the
    // call, and nothing would be held.
    ASSERT_TRUE(host->waitBegin(60));
    // The reply comes while the callback still waits.
    EXPECT_EQ(host->command("shutdown", devodirtest::WaitBound), "shutdown 0");
    EXPECT_EQ(m_naming.resolve("DevodirEvents"), "");
    ASSERT_EQ(host->command("release"), "release");
    int exitCode = -1;
    ASSERT_TRUE(held.wait(devodirtest::WaitBound, exitCode));
    EXPECT_EQ(exitCode, 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("held"));
    // Nothing arrives after the shutdown.
    EXPECT_EQ(peer({"--ior", ior, "--key", "60", "--text", "after"}), 4);
    EXPECT_FALSE(host->nextDelivery(delivery, 500ms));
}

// Keeps one call open for 13 s, three more than the idle limit, and expects the peer to get its
// normal result afterwards.
TEST_F(EventLinkTest, DeliveryHeldLongerThanTheIdleConnectionScanCompletes)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    ASSERT_EQ(host->command("hold"), "hold");
    corbatest::ChildProcess held;
    startPeer(held, join(byName(), {"--key", "60", "--text", "slow receiver"}));
    ASSERT_TRUE(host->waitBegin(60));
    // The library closes connections idle for ten seconds; one whose call is
    // still in the program's hands is not idle.
    std::this_thread::sleep_for(13s);
    EXPECT_TRUE(held.alive());
    ASSERT_EQ(host->command("release"), "release");
    int exitCode = -1;
    ASSERT_TRUE(held.wait(devodirtest::WaitBound, exitCode));
    EXPECT_EQ(exitCode, 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("slow receiver"));
    // A call repeated after a dropped connection would show up here as a second delivery.
    EXPECT_FALSE(host->nextDelivery(delivery, 300ms));
}

// Both hosts start with the same settings, and the later init takes the name over. The first
// host's shutdown must then leave the binding alone, since it now leads to the second.
TEST_F(EventLinkTest, SecondInstanceTakesTheNameAndTheFirstLeavesItOnShutdown)
{
    m_naming.start();
    const auto first = startHost(m_settings, "first");
    const auto second = startHost(m_settings, "second");
    ASSERT_EQ(first->command("init"), "init 0");
    ASSERT_EQ(second->command("init"), "init 0");
    ASSERT_EQ(first->command("shutdown"), "shutdown 0");
    EXPECT_FALSE(m_naming.resolve("DevodirEvents").empty());
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "to the second"})), 0);
    Delivery delivery;
    ASSERT_TRUE(second->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("to the second"));
    EXPECT_FALSE(first->nextDelivery(delivery, 300ms));
}

// The name has three parts: the contexts "Site" and "Viewers.ctx" (id "Viewers", kind "ctx") and
// the object "Workstation1". The test creates no context itself, so init has to provide them
// before it can bind.
TEST_F(EventLinkTest, MultiPartNameGetsItsContexts)
{
    m_naming.start();
    LinkSettings settings = m_settings;
    settings.name = "Site/Viewers.ctx/Workstation1";
    const auto host = startHost(settings);
    ASSERT_EQ(host->command("init"), "init 0");
    EXPECT_FALSE(m_naming.resolve("Site/Viewers.ctx/Workstation1").empty());
    ASSERT_EQ(peer(join(byName("Site/Viewers.ctx/Workstation1"), {"--key", "9", "--text", "deep"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("deep"));
}

// No naming service runs here. A missing service alone would give "init 1", so a negative result
// shows that the settings themselves were refused.
TEST_F(EventLinkTest, UnusableSettingsGiveANegativeResultAndOneErrorLineInTheLog)
{
    // Each row spoils one value and keeps the others usable. The values are text, as in the
    // settings, which allows a port such as "zuvor"; 2097152 is 2 MiB.
    const struct
    {
        const char* what;
        const char* port;
        const char* name;
        const char* maxMessageSize;
    } cases[] = {{"port above 65535", "70000", "DevodirEvents", "2097152"},
                 {"port 0", "0", "DevodirEvents", "2097152"},
                 {"port not a number", "zuvor", "DevodirEvents", "2097152"},
                 {"empty name", "11050", "", "2097152"},
                 {"name with an empty part", "11050", "a//b", "2097152"},
                 {"message size too small", "11050", "DevodirEvents", "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkSettings settings = m_settings;
        settings.port = c.port;
        settings.name = c.name;
        settings.maxMessageSize = c.maxMessageSize;
        const auto host = startHost(settings);
        const std::string reply = host->command("init");
        // A search with rfind from position 0 matches only at the start of the text, so "init -"
        // accepts any negative number but not "init 0" or "init 1".
        ASSERT_EQ(reply.rfind("init -", 0), 0u) << reply;
        const std::vector<std::string> lines = host->logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("40000 qv_corba: ", 0), 0u) << lines[0];
        EXPECT_EQ(host->errors(), "");
        // Shutdown has to succeed even though the init before it failed.
        EXPECT_EQ(host->command("shutdown"), "shutdown 0");
    }
}

// "init 1" means started but not yet bound: the host keeps trying by itself, and the test never
// sends a second init.
TEST_F(EventLinkTest, WithoutNamingServiceTheStartRetriesUntilBound)
{
    const auto host = startHost(m_settings);
    EXPECT_EQ(host->command("init"), "init 1");
    // The state of the link goes into the program's log once, not at every
    // retry, and nothing to the terminal.
    const std::string unreachable = "30000 qv_corba: naming service at 127.0.0.1:" + m_settings.port + " unreachable (";
    std::vector<std::string> lines = host->logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(unreachable, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("); trying again every 5 s"), std::string::npos) << lines[0];
    // Longer than a retry's interval: a retry that finds nothing says nothing.
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(host->logLines().size(), 1u);
    m_naming.start();
    // The retries come every 5 s, so 60 s leaves room for several of them.
    ASSERT_FALSE(waitForBinding(m_naming, "DevodirEvents", 60s).empty());
    // The change is logged once.
    ASSERT_TRUE(host->waitLogLine("bound")) << "no log line says that the consumer is bound";
    lines = host->logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "20000 qv_corba: \"DevodirEvents\" bound at the naming service at 127.0.0.1:" + m_settings.port);
    EXPECT_EQ(host->errors(), "");
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "late binding"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("late binding"));
}

// The naming service starts only after the shutdown, so a binding could come only from a retry
// that outlived it. With retries 5 s apart, polling for 7 s covers at least one.
TEST_F(EventLinkTest, AfterShutdownNoRetryBinds)
{
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 1");
    ASSERT_EQ(host->command("shutdown"), "shutdown 0");
    m_naming.start();
    // Longer than a retry's interval.
    EXPECT_EQ(waitForBinding(m_naming, "DevodirEvents", 7s), "");
}

// The host gets no second init after the restart, yet the name must lead to it at once. While the
// service is down the peer ends with 3, unlike the 2 for a name that is not bound.
TEST_F(EventLinkTest, NamingServiceKilledAndRestartedKeepsTheBinding)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    m_naming.kill();
    EXPECT_EQ(peer(join(byName(), {"--key", "60", "--text", "lost"})), 3);
    m_naming.start();
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "after restart"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("after restart"));
    // The push that failed while the service was down must not turn up later.
    EXPECT_FALSE(host->nextDelivery(delivery, 300ms));
}

// The caller dies after its call has reached the callback. That delivery must still complete, and
// the next caller must be served as usual.
TEST_F(EventLinkTest, PeerKilledDuringItsCallLosesNothingSilently)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    ASSERT_EQ(host->command("hold"), "hold");
    corbatest::ChildProcess killed;
    startPeer(killed, join(byName(), {"--key", "60", "--text", "first"}));
    // Killing the peer before this point could stop the call from ever reaching the host.
    ASSERT_TRUE(host->waitBegin(60));
    killed.kill();
    ASSERT_EQ(host->command("release"), "release");
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("first"));
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "next"})), 0);
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("next"));
    EXPECT_FALSE(host->nextDelivery(delivery, 300ms));
    EXPECT_TRUE(host->alive());
}

// Uses no fixture, since it inspects the library file and needs neither a host nor a naming
// service.
TEST(EventLinkLibrary, ExportsOnlyItsThreeEntriesAndStaysLoaded)
{
    std::string output;
    ASSERT_EQ(corbatest::runProgram("/usr/bin/nm", {"-D", "--defined-only", QV_CORBA_LIBRARY}, {}, &output, ""), 0);
    std::vector<std::string> names;
    for (const std::string& line : devodirtest::splitLines(output)) {
        // The symbol's name follows the last blank of a line of nm. Without a blank, rfind gives
        // npos, and npos + 1 wraps to 0, so the whole line is taken.
        const size_t blank = line.rfind(' ');
        if (!line.empty())
            names.push_back(line.substr(blank + 1));
    }
    std::sort(names.begin(), names.end());
    // Comparing the whole list makes an additional export fail the test just as a missing one
    // does.
    EXPECT_EQ(names, (std::vector<std::string>{"initCorba", "shutdownCorba", "submitEvent"}));
    // The ORB's threads run in the library until the process ends: it is never unloaded.
    std::string dynamic;
    ASSERT_EQ(corbatest::runProgram("/usr/bin/readelf", {"-d", QV_CORBA_LIBRARY}, {}, &dynamic, ""), 0);
    EXPECT_NE(dynamic.find("NODELETE"), std::string::npos) << dynamic;
}

} // namespace
} // namespace linktest
