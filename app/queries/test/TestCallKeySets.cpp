// Study calls through the HTTP call server into the program's call handling,
// against the real image server with several patients: whatever keys a call
// gives and whichever the RAZUzoruv.ini [Corba] switches search by, no call
// shows or opens a patient its searched keys do not name, and a call that
// searches by none of its keys opens nothing and tells its caller so.

#include "WorklistTestSupport.h"

#include "CallSettingsScope.h"
#include "CallStudyHandling.h"
#include "HttpServer.h"
#include "PendingEvent.h"
#include "QVCallStudyEvent.h"
#include "QVEventPrototypes.h"
#include "TfrmNoStudy.h"
#include "WinGuiThread.h"

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// The [Corba] switches of one row of the table.
struct Switches
{
    bool familyName = false;
    bool givenName = false;
    bool birthDate = false;
    bool sex = false;
    bool patientId = true;
};

// A free port of 127.0.0.1 at the moment it is asked for.
uint16_t FreeLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// The whole answer of one GET of the path; empty when the server could not
// be reached. Own thread: the server waits for the GUI thread.
std::string HttpGet(uint16_t port, const std::string& path)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(socket);
    return answer;
}

const char* const NothingOpened = "Call: MORVIK opens nothing, RAZUzoruv.ini [Corba] searches by none of its keys";

int StatusOf(const std::string& answer)
{
    return answer.size() > 12 ? std::atoi(answer.substr(9, 3).c_str()) : 0;
}

class CallKeySets : public worklisttest::WorklistServer
{
protected:
    CallKeySets()
    {
        RegisterEventPrototypes();
        // The calls come in through the controller form's window, as from
        // the HTTP server of the program.
        DataFormHandle = form->Handle();
        form->onCallStudyEvent = [this](QVCallStudyEvent* event) {
            ::onCallStudyEvent(event);
            ++handledCalls;
        };
    }
    ~CallKeySets() override
    {
        StopHttpServer();
        TfrmNoStudy::CloseAll();
        CloseAllServerMessages();
        QApplication::processEvents();
        delete PendingEvent;
        PendingEvent = nullptr;
    }

    // Muster^Hans and pydicom's CT patient of the series tests, and two
    // more: one born on Muster's day, one of her own.
    void startArchive()
    {
        fillRoot(zaz);
        seriesquery::writeImage(zaz.root() / "anders" / "a.dcm",
                   {"Anders^Anna", "A-7", "19700202", "F", "2.25.701", "2.25.701.1", "CT", "1"});
        seriesquery::writeImage(zaz.root() / "zeller" / "z.dcm",
                   {"Zeller^Zora", "Z-9", "19600101", "F", "2.25.901", "2.25.901.1", "MR", "1"});
        connect(zaz);
        for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
            const uint16_t candidate = FreeLoopbackPort();
            if (StartHttpServer(candidate))
                port = candidate;
        }
        ASSERT_NE(port, 0);
    }

    // The HTTP answer of the call, once the program has handled it.
    std::string callOverHttp(const std::string& query)
    {
        const int before = handledCalls;
        std::atomic<bool> answered{false};
        std::string answer;
        std::thread caller([&] {
            answer = HttpGet(port, "/loadstudy?" + query);
            answered = true;
        });
        // The GUI thread serves the server's hand-over and then handles the
        // call from its event loop.
        const bool done = devodirtest::WaitUntil([&] {
            QCoreApplication::processEvents();
            ServeSentMessages();
            return answered.load() && (StatusOf(answer) == 503 || handledCalls > before);
        });
        caller.join();
        EXPECT_TRUE(done) << query;
        return answer;
    }

    // The patient named by each patient row of the tree and by each opened
    // item (the patient above it).
    std::set<std::string> shownPatients() const
    {
        std::set<std::string> names;
        for (const std::string& name : patients())
            names.insert(name);
        for (const worklisttest::Opened& open : opened) {
            TElTreeItem* item = open.item;
            while (item != nullptr && item->Parent() != nullptr)
                item = item->Parent();
            if (item != nullptr)
                names.insert(rowvalues::Text(static_cast<TItemData*>(item->Data)->GetDataset(), 0x0010, 0x0010));
        }
        return names;
    }

    uint16_t port = 0;
    int handledCalls = 0;

private:
    // A call whose study is not in the tree opens the patient's newest one:
    // the most a call can open.
    worklisttest::CallSettingsScope m_settings{2};
};

TEST_F(CallKeySets, NoCallShowsAPatientItsSearchedKeysDoNotName)
{
    startArchive();
    const Switches idOnly;
    const Switches names{true, true, false, false, true};
    const Switches namesAndBirth{true, true, true, false, true};
    const Switches sexOnly{false, false, false, true, false};
    const Switches nothing{false, false, false, false, false};
    struct Case
    {
        const char* query;
        Switches switches;
        int status;
        std::set<std::string> shown;
    };
    const std::set<std::string> none;
    const Case cases[] = {
        // The shipped switches search by the patient ID only.
        {"pa_familyname=NOSUCHNAME", idOnly, 422, none},
        {"pa_familyname=Anders", idOnly, 422, none},
        {"pa_familyname=*", idOnly, 422, none},
        {"pa_familyname=Z*", idOnly, 422, none},
        {"pa_givenname=*", idOnly, 422, none},
        {"pa_birthdate=19000101", idOnly, 422, none},
        {"pa_familyname=Anders&pa_givenname=Anna&pa_birthdate=19700202&pa_sex=F", idOnly, 422, none},
        {"ai_id=A-701", idOnly, 422, none},
        {"pa_id=A-7", idOnly, 200, {"Anders^Anna"}},
        {"pa_id=NIEMAND", idOnly, 200, none},
        {"pa_id=*", idOnly, 200, none},
        {"pa_id=A-%3F", idOnly, 200, none},
        {"pa_id=A-7%C2%A6Z-9", idOnly, 200, none},
        // The names searched, the birth date not.
        {"pa_birthdate=19000101", names, 422, none},
        {"pa_birthdate=19600101", names, 422, none},
        {"pa_familyname=Anders", names, 200, {"Anders^Anna"}},
        {"pa_familyname=NOSUCHNAME", names, 200, none},
        {"pa_familyname=*", names, 200, none},
        {"pa_familyname=Z*", names, 200, none},
        {"pa_givenname=*", names, 200, none},
        {"pa_familyname=Anders%C2%A6Zeller", names, 200, none},
        {"pa_birthdate=19600101", namesAndBirth, 200, {"Muster^Hans", "Zeller^Zora"}},
        {"pa_birthdate=19000101", namesAndBirth, 200, none},
        // A sex alone names nobody; no switch on searches by nothing.
        {"pa_sex=F", sexOnly, 422, none},
        {"pa_id=A-7&pa_familyname=Anders", nothing, 422, none},
    };
    for (const Case& c : cases) {
        const std::string trace = std::string(c.query) + " [" + std::to_string(c.switches.familyName) +
                                  std::to_string(c.switches.givenName) + std::to_string(c.switches.birthDate) +
                                  std::to_string(c.switches.sex) + std::to_string(c.switches.patientId) + "]";
        SCOPED_TRACE(trace);
        CorbaFindPatientFamilyName = c.switches.familyName;
        CorbaFindPatientGivenName = c.switches.givenName;
        CorbaFindPatientBirthDate = c.switches.birthDate;
        CorbaFindPatientSex = c.switches.sex;
        CorbaFindPatientID = c.switches.patientId;
        opened.clear();
        const size_t toldBefore = log.count(NothingOpened);
        const std::string answer = callOverHttp(c.query);
        EXPECT_EQ(StatusOf(answer), c.status) << answer;
        EXPECT_EQ(shownPatients(), c.shown);
        if (c.status == 422) {
            EXPECT_NE(answer.find("Es wird nichts ge\xF6" "ffnet"), std::string::npos) << answer;
            EXPECT_EQ(log.count(NothingOpened), toldBefore + 1) << log.text();
        }
        CloseAllServerMessages();
    }
}

} // namespace
