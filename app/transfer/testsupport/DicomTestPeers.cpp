/*
 * Runs DCMTK's command-line servers as child processes, so that a test can exchange DICOM data
 * with them over loopback. Each peer prepares its temporary folder, then gives its process object
 * two callbacks: one that starts the server on the port handed to it, and one that reads back the
 * log. The port that results is kept as the peer's own. What a server received or stored is found
 * by listing its folder, and its output is read from files there. The log path and the folders
 * have to be in place before the start, because the callbacks and the server use them.
 */
#include "DicomTestPeers.h"

#include "PeerPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace transfertest {

namespace {

// Port and address go in as network byte order, whatever the host's: port 104 (0x0068) is stored
// as the bytes 00 68.
sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

uint16_t FreePort()
{
    return zaztest::FreeLoopbackPort();
}

// Polls by connecting, about every 20 ms. The limit is checked before each attempt, so a limit of
// 0 returns false without trying once.
bool PortAccepts(uint16_t port, int limitMilliseconds)
{
    // The steady clock keeps a change of the system time from shortening or stretching the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        // Each attempt takes a new socket, since POSIX leaves the state of one whose connect
        // failed unspecified. SOCK_CLOEXEC keeps the descriptor out of programs executed
        // meanwhile.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without a socket there is nothing to probe with, so this ends the wait at once instead
        // of retrying.
        if (fd < 0)
            return false;
        const sockaddr_in address = loopback(port);
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (connected)
            return true;
        // The server is still starting: ask again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

StoreScpPeer::StoreScpPeer(const std::string& aeTitle, bool refuse, StoreScpSyntaxes syntaxes) : m_aeTitle(aeTitle)
{
    m_log = m_folder.file("storescp.log");
    // storescp is told to write here, and received() lists the folder: the directory iterator
    // throws when it does not exist.
    std::filesystem::create_directories(m_folder.file("received"));
    // The argument list is built inside the callback because it ends with the port, which is known
    // only there.
    m_port = m_process.startOnFreePort("storescp", [&](uint16_t port) {
        std::vector<std::string> arguments{"-od", m_folder.file("received"), "-aet", aeTitle};
        if (refuse)
            arguments.push_back("--refuse");
        // Without this option storescp keeps to its uncompressed default.
        if (syntaxes == StoreScpSyntaxes::All)
            arguments.push_back("+xa");
        arguments.push_back(std::to_string(port));
        m_process.startWithoutReadyLine("storescp", arguments, m_log);
    }, [this] { return log(); });
}

// Stopped while m_folder still exists: members are destroyed after this body, so the server does
// not lose its folder while it runs.
StoreScpPeer::~StoreScpPeer()
{
    m_process.stop();
}

// Directory order is unspecified, so the paths are sorted to give a test stable positions. The
// order is that of the names, not of arrival, and an empty folder gives an empty list.
std::vector<std::string> StoreScpPeer::received() const
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.file("received")))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The destination's port is written into the host table at the start, so the receiving peer must
// have its port before the archive is made.
ArchivePeer::ArchivePeer(const std::string& destinationAETitle, uint16_t destinationPort)
{
    m_log = m_folder.file("dcmqrscp.log");
    const std::string storage = m_folder.file("storage");
    std::filesystem::create_directories(storage);
    const std::string configuration = m_folder.file("dcmqrscp.cfg");
    m_port = m_process.startOnFreePort("dcmqrscp", [&](uint16_t port) {
        devodirtest::writeFile(configuration, "NetworkTCPPort  = " + std::to_string(port) +
                                                  "\nMaxPDUSize      = 16384\nMaxAssociations = 16\n\n"
                                                  "HostTable BEGIN\ndestination = (" +
                                                  destinationAETitle + ", 127.0.0.1, " +
                                                  std::to_string(destinationPort) +
                                                  ")\nHostTable END\n\nVendorTable BEGIN\nVendorTable END\n\n"
                                                  "AETable BEGIN\n" +
                                                  std::string(AETitle) + "  " + storage +
                                                  "  RW  (200, 1024mb)  ANY\nAETable END\n");
        m_process.startWithoutReadyLine("dcmqrscp", {"-c", configuration}, m_log);
    }, [this] { return log(); });
}

ArchivePeer::~ArchivePeer()
{
    m_process.stop();
}

// Blocks until storescu has ended and takes exit status 0 as success. The output is replaced on
// success as well as on failure.
bool ArchivePeer::store(const std::vector<std::string>& files, std::string& output)
{
    // The called title (-aec) has to be the one in the configuration's AETable, as dcmqrscp finds
    // the storage area by it.
    std::vector<std::string> arguments{"storescu", "127.0.0.1", std::to_string(m_port), "-aet", "DEVODIR", "-aec",
                                       AETitle};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<std::string> environment;
    // The child gets a copy of this process's environment, so settings such as PATH hold for it
    // too.
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    const std::string outputFile = m_folder.file("storescu.log");
    const bool stored = devodirtest::SpawnAndWait(arguments, environment, outputFile) == 0;
    output = devodirtest::readFile(outputFile);
    return stored;
}

namespace {

// Joins with the backslash, DICOM's separator of multiple values: {"A", "B"} becomes A\B, and an
// empty list gives an empty text.
std::string Joined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& v : values)
        text += (text.empty() ? "" : "\\") + v;
    return text;
}

} // namespace

PrintScpPeer::PrintScpPeer(const std::string& aeTitle, const std::vector<std::string>& filmSizes,
                           const std::vector<std::string>& media)
{
    m_log = m_folder.file("dcmprscp.log");
    const std::string database = m_folder.file("database");
    std::filesystem::create_directories(database);
    std::filesystem::create_directories(m_folder.file("spool"));
    const std::string configuration = m_folder.file("dcmprscp.cfg");
    m_port = m_process.startOnFreePort("dcmprscp", [&](uint16_t port) {
        // The section under COMMUNICATION is named after the AE title, and the -p argument below
        // selects the printer by that section name, so the two must stay the same.
        devodirtest::writeFile(
            configuration,
            "[[GENERAL]]\n[DATABASE]\nDirectory = " + database + "\n[PRINT]\nDirectory = " + m_folder.file("spool") +
                "\n[[COMMUNICATION]]\n[" + aeTitle + "]\nAetitle = " + aeTitle +
                "\nDescription = film printer of the tests\nHostname = localhost\nPort = " + std::to_string(port) +
                "\nType = LOCALPRINTER\nDisplayFormat = 1,1\nFilmSizeID = " + Joined(filmSizes) +
                "\nMediumType = " + Joined(media) +
                "\nFilmDestination = MAGAZINE\\PROCESSOR\nMagnificationType = REPLICATE\\NONE\n"
                "SmoothingType = NONE\nBorderDensity = 150\\BLACK\\WHITE\n"
                "EmptyImageDensity = 20\\BLACK\\WHITE\nMaxDensity = 320\nMinDensity = 20\n"
                "MaxPDU = 32768\nImplicitOnly = false\nDisableNewVRs = false\nSupports12Bit = true\n");
        m_process.startWithoutReadyLine("dcmprscp", {"-c", configuration, "-p", aeTitle}, m_log);
    }, [this] { return log(); });
}

PrintScpPeer::~PrintScpPeer()
{
    m_process.stop();
}

// rfind from position 0 can match only at the start of the name, so this is a begins-with test. An
// empty prefix matches every entry.
std::vector<std::string> PrintScpPeer::stored(const std::string& prefix) const
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.file("database")))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace transfertest
