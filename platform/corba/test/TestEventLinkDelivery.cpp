// The event link delivering what a RIS pushes: the binding, the callbacks,
// texts byte for byte, refused events, many callers and the message limit.

#include "EventLinkTestSupport.h"

#include <random>
#include <thread>

namespace linktest {
namespace {

TEST_F(EventLinkTest, StartBindsTheConsumerAtTheNamingServiceOnTheLoopback)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    EXPECT_EQ(host->command("init"), "init 0");
    const std::string ior = m_naming.resolve("DevodirEvents");
    ASSERT_FALSE(ior.empty());
    const std::string profile = corbatest::iiopProfile(ior);
    // rfind at position 0 is a prefix test: the reference must publish the loopback address, while
    // the port after it is left open.
    EXPECT_EQ(profile.rfind("IIOP 1.2 127.0.0.1 ", 0), 0u) << profile;
    // Sending is no part of the link.
    EXPECT_EQ(host->command("submit"), "submit -1");
    // A start that succeeds must leave the host's standard error empty.
    EXPECT_TRUE(host->errorLines().empty()) << host->errors();
}

TEST_F(EventLinkTest, StudyCallReachesTheFirstCallbackOnceAndThePeerWaitsForIt)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    // Holding has to be asked for before the peer starts, or the callback could return before the
    // test looks at the peer.
    ASSERT_EQ(host->command("hold"), "hold");
    corbatest::ChildProcess peer;
    startPeer(peer, join(byName(), {"--call", "ai_id=A1"}));
    // Seeing the callback begin proves that the event has arrived, so the pause below measures the
    // held call and not the peer's start.
    ASSERT_TRUE(host->waitBegin(60));
    // The push is two-way: the peer is still inside it while the callback is held.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(peer.alive());
    ASSERT_EQ(host->command("release"), "release");
    // Starts at -1 so that a code that was not filled in cannot pass for success.
    int exitCode = -1;
    ASSERT_TRUE(peer.wait(devodirtest::WaitBound, exitCode));
    EXPECT_EQ(exitCode, 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_EQ(delivery.callback, 1);
    EXPECT_EQ(delivery.key, 60);
    // In the expected text, ai_id and A1 are each preceded by their length, 5 and 2.
    EXPECT_EQ(delivery.hex, hexOf("60 1 0  0 0 1 5 ai_id 2 A1 "));
    // Once, and never to the second callback as well.
    EXPECT_FALSE(host->nextDelivery(delivery, 500ms));
}

TEST_F(EventLinkTest, SecondCallbackServesOnlyWithoutAFirst)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    // Only the second callback is given here, so the gate has to fall back on it.
    ASSERT_EQ(host->command("init second"), "init 0");
    ASSERT_EQ(peer(join(byName(), {"--key", "7", "--text", "abc"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_EQ(delivery.callback, 2);
    EXPECT_EQ(delivery.key, 7);
    EXPECT_TRUE(delivery.carries("abc"));
    EXPECT_FALSE(host->nextDelivery(delivery, 500ms));
}

TEST_F(EventLinkTest, TextsArriveByteForByte)
{
    // The literal is split after \xdf because a hex escape takes in all hex digits that follow,
    // and the "e" would become part of it.
    std::string windows1252 = "Stra\xdf" "e M\xfcller \x80 ";
    // The counter is an int, as a char could not step past 0xFF to end the loop. With the 16 bytes
    // before it the text comes to 144.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        windows1252 += char(byte);
    // 1 << 20 is 1048576 bytes, half the default message limit of 2097152, so the size alone does
    // not get it refused.
    std::string large(1 << 20, 'x');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(61);
    for (char& c : large)
        c = char(1 + random() % 255);
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {{"windows-1252.txt", windows1252}, {"large.txt", large}, {"one.txt", "Z"}};

    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text-file", fixture(c.name, c.text)})), 0);
        Delivery delivery;
        ASSERT_TRUE(host->nextDelivery(delivery));
        EXPECT_EQ(delivery.key, 60);
        EXPECT_TRUE(delivery.carries(c.text)) << delivery.length;
        // The 144-byte and one-byte texts are also compared in hex, which shows where they differ;
        // the large one rests on length and hash.
        if (c.text.size() <= 256) {
            EXPECT_EQ(delivery.hex, hexOf(c.text));
        }
    }
}

TEST_F(EventLinkTest, RefusedEventsReachNoCallbackAndThePeerLearnsWhy)
{
    const struct
    {
        const char* key;
        // A std::string built with an explicit length keeps the bytes after the NUL in the last
        // case; a bare literal would end at the NUL and be accepted.
        std::string text;
        const char* reason;
    } cases[] = {{"0", "HUB command", "type key 0"},
                 {"256", "60 1 0  0 0 0 ", "above 255"},
                 {"65535", "x", "above 255"},
                 {"60", std::string("60 1 0 \0 0 0 0 ", 14), "NUL byte"}};

    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string output;
        // The text travels in a file because a program argument cannot hold a NUL byte. The peer
        // must end with 5, and its output must carry the servant's own reason.
        EXPECT_EQ(peer(join(byName(), {"--key", c.key, "--text-file", fixture("refused.txt", c.text)}), &output), 5);
        EXPECT_NE(output.find("rejected: "), std::string::npos) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
    // The first delivery seen is the one after the refused ones.
    ASSERT_EQ(peer(join(byName(), {"--key", "255", "--text", "last"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    // 255 is the highest key that passes, one below the refused 256. Had a refused event reached a
    // callback, its delivery would be read here instead.
    EXPECT_EQ(delivery.key, 255);
    EXPECT_TRUE(delivery.carries("last"));
}

TEST_F(EventLinkTest, ManyCallersAtOnceAreAllDeliveredIntact)
{
    m_naming.start();
    const auto host = startHost(m_settings);
    ASSERT_EQ(host->command("init"), "init 0");
    const std::string text = "60 1 0  0 0 1 5 ai_id 8 A1234567 ";
    // The 200 events are the total over the 8 threads, as the count below expects.
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", text, "--count", "200", "--threads", "8"})), 0);
    int intact = 0;
    Delivery delivery;
    // Up to 20 seconds are allowed for each delivery still due; once 200 are in, half a second
    // more is enough to notice a surplus one.
    while (host->nextDelivery(delivery, intact < 200 ? 20s : 500ms)) {
        if (delivery.callback == 1 && delivery.key == 60 && delivery.carries(text))
            ++intact;
        else
            ADD_FAILURE() << "damaged delivery of " << delivery.length << " bytes";
    }
    // A duplicate that arrived intact would make this 201, so the count catches extra events as
    // well as lost ones.
    EXPECT_EQ(intact, 200);
}

TEST_F(EventLinkTest, TextAboveTheMessageLimitFailsThePeerAndTheLinkStillServes)
{
    m_naming.start();
    LinkSettings settings = m_settings;
    // The limit is lowered to 64 KiB so that the text of 102400 bytes below exceeds it.
    settings.maxMessageSize = "65536";
    const auto host = startHost(settings);
    ASSERT_EQ(host->command("init"), "init 0");
    const std::string big(100 * 1024, 'b');
    const int code = peer(join(byName(), {"--key", "60", "--text-file", fixture("big.txt", big)}));
    // The exact failure code is left open; only success and -1 are ruled out.
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    ASSERT_EQ(peer(join(byName(), {"--key", "60", "--text", "small"})), 0);
    Delivery delivery;
    ASSERT_TRUE(host->nextDelivery(delivery));
    EXPECT_TRUE(delivery.carries("small")) << "the large text reached a callback";
    EXPECT_TRUE(host->alive());
}

} // namespace
} // namespace linktest
