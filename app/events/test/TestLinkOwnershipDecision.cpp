// The decision which instance owns the RIS link and the HTTP server, given
// recorded calls for the instances: the counting settings, which need several
// running instances, and a form without an HTTP server.

#include "FrontInstance.h"
#include "LinkOwnership.h"
#include "SettingsGlobals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAreArray;

namespace {

// Both tests run DecideLinkOwnership against lambdas that stand in for the instances, the server
// and the link. The decision also works on global settings, so each test makes a SavedLinkSettings
// before it changes them, and its destructor puts them back even if the test leaves early. The
// first test compares the recorded calls with a table; the second leaves the server calls unset
// and lets the link start throw.
struct SavedLinkSettings
{
    SavedLinkSettings()
        : front(FrontInstance), port(KVHttpPort), corba(ReconnectCorbaOnFocus),
          corbaCount(ReconnectCorbaOnFocusCount), http(ReconnectHTTPOnFocus), httpCount(ReconnectHTTPOnFocusCount)
    {
    }
    ~SavedLinkSettings()
    {
        FrontInstance = front;
        KVHttpPort = port;
        ReconnectCorbaOnFocus = corba;
        ReconnectCorbaOnFocusCount = corbaCount;
        ReconnectHTTPOnFocus = http;
        ReconnectHTTPOnFocusCount = httpCount;
    }
    bool front;
    int32_t port;
    bool corba, corbaCount, http, httpCount;
};

struct DecisionCase
{
    const char* name;
    // Serves twice: as the answer of IsFrontInstance and as the value FrontInstance must have
    // afterwards.
    bool front;
    int32_t instances;
    bool httpByCount;
    bool corbaByCount;
    bool afterClosed;
    // The expected calls in order; a missing, extra or swapped call fails the case.
    std::vector<std::string> calls;
};

} // namespace

TEST(LinkOwnershipDecision, TheCountingSettingsNeedSeveralInstances)
{
    const SavedLinkSettings saved;
    KVHttpPort = 8844;
    // With both unconditional settings off, a start can come only from the counting settings or
    // from afterClosed.
    ReconnectHTTPOnFocus = false;
    ReconnectCorbaOnFocus = false;
    const std::vector<DecisionCase> cases = {
        {"alone, by count", true, 1, true, true, false, {"count", "notify"}},
        {"two, HTTP by count", true, 2, true, false, false, {"count", "notify", "http(8844)"}},
        {"two, link by count", true, 2, false, true, false, {"count", "notify", "corba"}},
        {"two, neither by count", true, 2, false, false, false, {"count", "notify"}},
        {"alone after a close", true, 1, false, false, true, {"count", "notify", "http(8844)", "corba"}},
        {"behind", false, 3, true, true, true, {"stop"}},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReconnectHTTPOnFocusCount = c.httpByCount;
        ReconnectCorbaOnFocusCount = c.corbaByCount;
        // Starts at the opposite of the expected value, so the check below passes only if the
        // decision itself wrote it.
        FrontInstance = !c.front;
        std::vector<std::string> calls;
        LinkOwnershipCalls links;
        links.IsFrontInstance = [&] { return c.front; };
        links.CountInstances = [&] {
            calls.push_back("count");
            return c.instances;
        };
        links.NotifyOtherInstances = [&] { calls.push_back("notify"); };
        links.StartHttpServer = [&](int32_t port) {
            calls.push_back("http(" + std::to_string(port) + ")");
            return true;
        };
        links.StopHttpServer = [&] { calls.push_back("stop"); };
        links.StartCorba = [&] { calls.push_back("corba"); };
        DecideLinkOwnership(links, c.afterClosed);
        EXPECT_EQ(FrontInstance, c.front);
        // For "two, HTTP by count", 2 instances with only the HTTP flag set give count, notify,
        // http(8844) and no corba; "behind" has every flag set and still gives only stop.
        EXPECT_THAT(calls, ElementsAreArray(c.calls));
    }
}

TEST(LinkOwnershipDecision, WithoutAnHttpServerAndWithAFailingLinkTheDecisionStillEnds)
{
    const SavedLinkSettings saved;
    KVHttpPort = 8844;
    ReconnectHTTPOnFocus = true;
    ReconnectCorbaOnFocus = true;
    LinkOwnershipCalls links;
    bool front = false;
    links.IsFrontInstance = [&] { return front; };
    links.CountInstances = [] { return 1; };
    links.NotifyOtherInstances = [] {};
    int32_t starts = 0;
    links.StartCorba = [&] {
        ++starts;
        // The exception has to be caught inside DecideLinkOwnership, or the test would end before
        // its last checks.
        throw std::runtime_error("library down");
    };
    DecideLinkOwnership(links, false);
    EXPECT_FALSE(FrontInstance);
    // The lambda holds front by reference, so the second decision sees this instance in front.
    front = true;
    DecideLinkOwnership(links, false);
    EXPECT_TRUE(FrontInstance);
    // One start in two decisions: none while behind, and no second try after the throw.
    EXPECT_EQ(starts, 1);
}
