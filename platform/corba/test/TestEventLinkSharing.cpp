// The event link on a machine several users share: a viewer never takes over
// the name another user's live viewer holds (the calls would land on the
// wrong screen) and takes it once that viewer has ended.
// Two users are two test hosts whose runtime folders differ, as two users'
// XDG_RUNTIME_DIR do; the instances of one user share theirs (the same
// user's instance in front takes the name: EventLinkTest's
// SecondInstanceTakesTheNameAndTheFirstLeavesItOnShutdown).

#include "EventLinkTestSupport.h"

#include <thread>

namespace linktest {
namespace {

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

} // namespace
} // namespace linktest
