// The event link on a machine several users share: a viewer never takes over
// the name another user's live viewer holds (the calls would land on the
// wrong screen) and takes it once that viewer has ended; the consumer listens
// on this machine alone unless omniORB's configuration names an address.
// Two users are two test hosts whose runtime folders differ, as two users'
// XDG_RUNTIME_DIR do; the instances of one user share theirs (the same
// user's instance in front takes the name: EventLinkTest's
// SecondInstanceTakesTheNameAndTheFirstLeavesItOnShutdown).

#include "EventLinkTestSupport.h"

#include <set>
#include <thread>

namespace linktest {
namespace {

// The local addresses ("127.0.0.1:4711") the process listens on, as ss shows
// them.
std::set<std::string> ListeningAddresses(pid_t process)
{
    std::string output;
    corbatest::runProgram("/usr/bin/ss", {"-ltnpH"}, {}, &output, "");
    std::set<std::string> addresses;
    std::istringstream lines(output);
    const std::string owner = "pid=" + std::to_string(process) + ",";
    for (std::string line; std::getline(lines, line);) {
        if (line.find(owner) == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string state, received, sent, local;
        words >> state >> received >> sent >> local;
        addresses.insert(local);
    }
    return addresses;
}

std::string HostOf(const std::string& address)
{
    return address.substr(0, address.rfind(':'));
}

class EventLinkSharing : public EventLinkTest
{
protected:
    // A user's runtime folder: the owner of the user's viewers.
    std::vector<std::string> user(const std::string& name)
    {
        const std::string folder = scratch() + "/run-" + name;
        std::filesystem::create_directories(folder);
        return {"XDG_RUNTIME_DIR=" + folder};
    }
    // Until the peer's call is delivered (the name may still be changing
    // hands); its exit code.
    int call(const std::string& text)
    {
        return peer(join(byName(), {"--key", "60", "--text", text}));
    }
};

TEST_F(EventLinkSharing, AnotherUsersLiveNameIsNotTakenAndIsTakenOnceThatViewerHasEnded)
{
    ASSERT_TRUE(devodirtest::SetupProgram("nameclt", "omniorb"));
    m_naming.start();
    struct Ending
    {
        const char* what;
        bool crash;
    };
    for (const Ending ending : {Ending{"closed", false}, Ending{"crashed", true}}) {
        SCOPED_TRACE(ending.what);
        const auto first = startHost(m_settings, std::string("first-") + ending.what, user("first"));
        const auto second = startHost(m_settings, std::string("second-") + ending.what, user("second"));
        ASSERT_EQ(first->command("init"), "init 0");
        const std::string firstBinding = m_naming.resolve("DevodirEvents");
        ASSERT_FALSE(firstBinding.empty());

        // The second user's start leaves the name to the first and says so
        // once.
        EXPECT_EQ(second->command("init"), "init 2");
        EXPECT_EQ(m_naming.resolve("DevodirEvents"), firstBinding);
        ASSERT_EQ(call("for the first"), 0);
        Delivery delivery;
        ASSERT_TRUE(first->nextDelivery(delivery));
        EXPECT_TRUE(delivery.carries("for the first"));
        EXPECT_FALSE(second->nextDelivery(delivery, 300ms));
        size_t held = 0;
        for (const std::string& line : second->logLines())
            held += line.find("\"DevodirEvents\" at the naming service at " + m_naming.address() +
                              " is held by the viewer of uid ") != std::string::npos &&
                    line.find("run-first@") != std::string::npos && line.rfind("30000 ", 0) == 0;
        EXPECT_EQ(held, 1u);

        // The first ends; the second's retry takes the name.
        if (ending.crash)
            first->kill();
        else
            ASSERT_EQ(first->command("shutdown"), "shutdown 0");
        ASSERT_TRUE(second->waitLogLine("\"DevodirEvents\" bound at the naming service"));
        ASSERT_EQ(call("for the second"), 0);
        ASSERT_TRUE(second->nextDelivery(delivery));
        EXPECT_TRUE(delivery.carries("for the second"));
        held = 0;
        for (const std::string& line : second->logLines())
            held += line.find("is held by") != std::string::npos;
        EXPECT_EQ(held, 1u);
        ASSERT_EQ(second->command("shutdown"), "shutdown 0");
    }
}

// Two users of one installation, one with a CORBA.xml of her own in her
// configuration folder: each gets a link under her own name, and a call by
// each name reaches that user's viewer.
TEST_F(EventLinkSharing, AUsersOwnSettingsGiveHerALinkOfHerOwn)
{
    m_naming.start();
    LinkSettings own = m_settings;
    own.name = "DevodirEvents-anna";
    const std::string config = scratch() + "/config-anna";
    std::filesystem::create_directories(config);
    devodirtest::writeFile(config + "/CORBA.xml", corbaXml(own));
    std::vector<std::string> anna = user("anna");
    anna.push_back("KV_CFG_PATH=" + config);
    const auto annas = startHost(m_settings, "anna", anna);
    std::vector<std::string> bert = user("bert");
    bert.push_back("KV_CFG_PATH=" + scratch() + "/config-bert");
    const auto berts = startHost(m_settings, "bert", bert);
    ASSERT_EQ(annas->command("init"), "init 0");
    ASSERT_EQ(berts->command("init"), "init 0");
    ASSERT_EQ(peer(join(byName("DevodirEvents-anna"), {"--key", "60", "--text", "for anna"})), 0);
    ASSERT_EQ(call("for bert"), 0);
    Delivery delivery;
    ASSERT_TRUE(annas->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("for anna"));
    ASSERT_TRUE(berts->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("for bert"));
}

// The consumer's listening sockets and the address its IOR names: 127.0.0.1
// without an endpoint in omniORB's configuration, else the configured one
// (other loopback addresses stand for a site's interface).
TEST_F(EventLinkSharing, TheConsumerListensOnThisMachineUnlessOmniOrbsConfigurationNamesAnAddress)
{
    ASSERT_TRUE(devodirtest::SetupProgram("ss", "iproute2"));
    ASSERT_TRUE(devodirtest::SetupProgram("catior", "omniorb"));
    m_naming.start();
    const std::string configured = fixture("omniORB-endpoint.cfg", "# a site's setting\nendPoint = giop:tcp:127.0.0.3:\n");
    struct Case
    {
        const char* what;
        std::vector<std::string> environment;
        std::string address;
    };
    const Case cases[] = {
        {"no endpoint configured", {"ORBendPoint"}, "127.0.0.1"},
        {"ORBendPoint", {"ORBendPoint=giop:tcp:127.0.0.2:"}, "127.0.0.2"},
        {"the configuration file", {"ORBendPoint", "OMNIORB_CONFIG=" + configured}, "127.0.0.3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto host = startHost(m_settings, "endpoint-" + std::to_string(++n), c.environment);
        ASSERT_EQ(host->command("init"), "init 0");
        const std::set<std::string> listening = ListeningAddresses(host->pid());
        ASSERT_FALSE(listening.empty());
        for (const std::string& address : listening)
            EXPECT_EQ(HostOf(address), c.address) << address;
        const std::string profile = corbatest::iiopProfile(m_naming.resolve("DevodirEvents"));
        ASSERT_FALSE(profile.empty());
        EXPECT_EQ(profile.substr(0, profile.rfind(' ')), "IIOP 1.2 " + c.address) << profile;
        ASSERT_EQ(host->command("shutdown"), "shutdown 0");
    }
}

} // namespace
} // namespace linktest
