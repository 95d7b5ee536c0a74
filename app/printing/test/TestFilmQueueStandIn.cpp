// The print queue's test stand-in dpj_print says a job was printed only when
// DCMTK's spooler carried it to the print SCP: a printer that answers late
// still gets the whole job, and a job no printer took stays in the spool
// folder with a non-zero exit and the reason on standard error.

#include "ClosedPort.h"
#include "ConvertedDicom.h"
#include "DicomTestPeers.h"
#include "DevodirTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

// dpj_print's exit code for a job that did not reach the printer.
constexpr int NotDelivered = 5;

// A TCP relay in front of a print SCP that holds everything each connection
// sends either way until `release` says so or `hold` has passed: a printer
// that answers late.
class HoldingRelay
{
public:
    HoldingRelay(uint16_t target, std::chrono::milliseconds hold, std::function<bool()> release)
        : m_target(target), m_hold(hold), m_release(std::move(release))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the relay cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~HoldingRelay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    uint16_t port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    static sockaddr_in loopback(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // Polls in short steps so that the destructor's stop is seen.
    static constexpr int StepMilliseconds = 50;

    void run()
    {
        while (!m_stop) {
            pollfd listening{m_listener, POLLIN, 0};
            if (::poll(&listening, 1, StepMilliseconds) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++m_connections;
            relay(client);
            ::close(client);
        }
    }

    void relay(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(m_target);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            if (server >= 0)
                ::close(server);
            return;
        }
        const auto heldUntil = std::chrono::steady_clock::now() + m_hold;
        while (!m_stop && !m_release() && std::chrono::steady_clock::now() < heldUntil)
            std::this_thread::sleep_for(std::chrono::milliseconds(StepMilliseconds));
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        bool open = true;
        while (open && !m_stop) {
            if (::poll(ends, 2, StepMilliseconds) <= 0)
                continue;
            for (int i = 0; i < 2 && open; ++i) {
                if (ends[i].revents == 0)
                    continue;
                char block[16384];
                const ssize_t count = ::read(ends[i].fd, block, sizeof(block));
                open = count > 0 && ::send(ends[1 - i].fd, block, static_cast<size_t>(count), MSG_NOSIGNAL) == count;
            }
        }
        ::close(server);
    }

    uint16_t m_target;
    std::chrono::milliseconds m_hold;
    std::function<bool()> m_release;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

class FilmQueueStandIn : public ::testing::Test
{
protected:
    // A small grey page image.
    void SetUp() override
    {
        devodirtest::BmpPicture picture{64, 64, false, std::vector<uint8_t>(64 * 64)};
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = static_cast<uint8_t>(i % 251);
        ASSERT_TRUE(devodirtest::ConvertWithImg2dcm(picture, page()));
    }

    std::string page() const { return spool.file("0001.dcm"); }
    std::string job() const { return spool.file("0001.dpj"); }
    std::string done() const { return spool.file("done"); }

    void writeJob(uint16_t port, const std::string& filmSize)
    {
        devodirtest::writeFile(job(), "[DPJ]\nFile1=" + page() + "\nIP=127.0.0.1\nPort=" + std::to_string(port) +
                                          "\nRemoteAE=FILMSCP\nLocalAE=DEVODIR\nPageSize=" + filmSize +
                                          "\nOrientation=PORTRAIT\n");
    }

    // Runs dpj_print on the job with its work folder below the test's own,
    // so the test sees when it goes; the exit code.
    int print()
    {
        return devodirtest::SpawnAndWait({DPJ_PRINT, job()},
                                         devodirtest::EnvironmentReplacing({"TMPDIR"}, {"TMPDIR=" + work.path()}),
                                         output());
    }
    std::string output() const { return work.file("dpj_print.log"); }

    // dpj_print's own work folder (the spooler's database and spool folder).
    bool workFolderGone() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(work.path(), ec))
            if (entry.path().filename().string().rfind("dpj_print-", 0) == 0)
                return false;
        return true;
    }

    devodirtest::TempFolder spool{"devodir-dpjspool"};
    devodirtest::TempFolder work{"devodir-dpjwork"};
};

struct UndeliveredCase
{
    const char* name;
    bool printerListens;
    const char* filmSize;
    const char* reason;
};

TEST_F(FilmQueueStandIn, AJobNoPrinterTookStaysInTheSpoolFolder)
{
    const UndeliveredCase cases[] = {
        {"no print SCP listens", false, "14INX17IN", "connection setup with printer failed"},
        {"the print SCP refuses the film size", true, "24INX24IN", "unable to create basic film box"},
    };
    for (const UndeliveredCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<transfertest::PrintScpPeer> scp;
        const devodirtest::ClosedPort closed;
        uint16_t port = closed.port();
        if (c.printerListens) {
            scp = std::make_unique<transfertest::PrintScpPeer>("FILMSCP", std::vector<std::string>{"14INX17IN"},
                                                               std::vector<std::string>{"BLUE FILM"});
            port = scp->port();
        }
        writeJob(port, c.filmSize);
        EXPECT_EQ(print(), NotDelivered) << devodirtest::readFile(output());
        const std::string said = devodirtest::readFile(output());
        EXPECT_NE(said.find("was not printed"), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        // The job and its page image wait for the next run of the queue.
        EXPECT_TRUE(std::filesystem::exists(job()));
        EXPECT_TRUE(std::filesystem::exists(page()));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(done()) / "0001.dpj"));
        if (scp) {
            EXPECT_TRUE(scp->stored("HG_").empty()) << scp->log();
        }
        EXPECT_TRUE(workFolderGone());
    }
}

TEST_F(FilmQueueStandIn, APrinterThatAnswersLateGetsTheWholeJob)
{
    transfertest::PrintScpPeer scp("FILMSCP", {"14INX17IN"}, {"BLUE FILM"});
    // The printer's answers wait until dpj_print has removed its work
    // folder, with the spooler's copy of the page in it, or for a few
    // seconds when it waits for the spooler as it must.
    HoldingRelay relay(scp.port(), std::chrono::seconds(5), [this] { return workFolderGone(); });
    writeJob(relay.port(), "14INX17IN");
    ASSERT_EQ(print(), 0) << devodirtest::readFile(output());
    EXPECT_EQ(relay.connections(), 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(done()) / "0001.dpj"));
    EXPECT_FALSE(std::filesystem::exists(job()));
    EXPECT_TRUE(devodirtest::WaitUntil([&] { return !scp.stored("HG_").empty() && !scp.stored("SP_").empty(); }))
        << "the print SCP stored no film of the printed job:\n"
        << scp.log() << "\ndpj_print said:\n"
        << devodirtest::readFile(output());
}

} // namespace
