/*
 * Serves the indexed folder to clients that each hold two loopback TCP connections, one for
 * requests (control) and one for answers (data). The accept thread gives each connection a thread;
 * the control thread checks, journals and queues the frames, and one worker per client takes them
 * in order and answers on the data connection. command() changes switches that these threads
 * consult, so answers can be held back, cut or replaced. The shared state lies under m_lock, that
 * of a client under its own lock. Where locks nest, m_lock comes before a client's lock, and
 * writeLock before lock.
 */
#include "ZazServer.h"

#include "Cp1252.h"
#include "ZazDatasets.h"
#include "ZazFiles.h"
#include "ZazIndex.h"
#include "ZazQuery.h"
#include "ZazThumbnails.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

namespace zaz {

namespace {

constexpr const char* kControl = "control";
constexpr const char* kData = "data";
// The piece in which a file goes out, so that a large file is not held in memory as a whole.
constexpr size_t kFileChunk = 1024 * 1024;

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Base 0 takes the prefixes of C: "0x10" is 16 and "010" is 8. Empty text, text after the number
// and a value outside low..high give nothing.
std::optional<long> parseNumber(const std::string& text, long low, long high)
{
    try {
        size_t used = 0;
        const long value = std::stol(text, &used, 0);
        // stol stops at the first character it cannot use, so "12x" would pass as 12 without the
        // comparison of lengths.
        if (used != text.size() || value < low || value > high)
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Words split at blanks cannot be empty, so "-" stands for an empty block.
std::string blockOrEmpty(const std::string& hex) { return hex == "-" ? std::string() : HexToBytes(hex); }

// send may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with the other 6.
// On false, part of the data may already be on its way, so the stream is no longer at the start of
// a frame.
bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error result; without it
        // SIGPIPE would end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Returns the listening socket, or -1 with `error` filled. `bound` is written only on success and
// tells the real port, which differs from `port` when that is 0 and the system chooses.
int listenOn(uint16_t port, uint16_t& bound, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // Lets the port be bound again while connections of an earlier listener still linger, as
    // happens when "listen on" soon follows "listen off".
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Only programs on the same machine can connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        // The text is made before the close, which could overwrite errno.
        error = "port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound = ntohs(address.sin_port);
    return fd;
}

// The pairs (3, 7) and (3, 9) become "3.7 3.9"; no features give an empty text.
std::string featuresText(const ZazClientHello& hello)
{
    std::string text;
    for (const auto& [version, frameClass] : hello.features) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(version) + "." + std::to_string(frameClass);
    }
    return text;
}

// A text block as the journal shows it: Windows-1252 to UTF-8, a closing NUL dropped.
std::string blockText(const std::string& block)
{
    std::string text = block;
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return Cp1252ToUtf8(text);
}

// "<name> files on [PREFIX]|off": the prefix of the files the switch takes
// (every file: empty), none once it is off; the command's answer.
std::string switchFiles(const std::string& name, const std::vector<std::string>& words,
                        std::optional<std::string>& prefix)
{
    // words[0] is "files" here, so the state is the second word and the prefix the third. A prefix
    // cannot contain blanks. The caller holds m_lock, as `prefix` is one of the shared switches.
    if (words.size() == 2 && words[1] == "off") {
        prefix.reset();
        return "ok " + name + " files off";
    }
    if ((words.size() == 2 || words.size() == 3) && words[1] == "on") {
        prefix = words.size() == 3 ? words[2] : std::string();
        return "ok " + name + " files on";
    }
    // Wrong words leave the switch as it was.
    return "error " + name + " files on [PREFIX]|off";
}

} // namespace

// One connected client, shared by its control thread, its data thread, its worker and running
// commands. The shared pointer keeps it alive for whoever still uses it after it has left
// m_clients.
struct ZazServer::Client {
    // Given before the client is entered in m_clients and not changed afterwards, so it is read
    // without a lock.
    uint16_t id = 0;
    // Closed by the control thread after the client has left m_clients. Another thread may use it
    // only under m_lock and while the client is still listed there.
    int controlFd = -1;
    std::mutex lock; // the fields below
    std::condition_variable changed;
    // Requests in order of arrival. A single worker takes them, so the answers leave in that order
    // too.
    std::deque<ZazFrame> jobs;
    // The data thread owns and closes this socket; others may send on it or shut it down.
    int dataFd = -1; // -1 until a data connection pairs
    // Once set it stays set, and the worker ends without taking the remaining jobs.
    bool closed = false;
    // A file answer was cut off on the data connection: it stays open and
    // carries nothing more, as from a server stuck in the middle of a send.
    bool stalled = false;
    // Taken before `lock` where both are needed. While it is held the data thread cannot get to
    // closing its socket, so a number read from dataFd stays good for the send.
    std::mutex writeLock; // one frame at a time on the data connection
    // Started and joined by the control thread.
    std::thread worker;
};

// Feeds a frame reader from a socket. It does not own the socket, which the connection's thread
// closes after the last read.
class ZazServer::SocketSource : public ZazByteSource
{
public:
    explicit SocketSource(int fd) : m_fd(fd) {}
    size_t readSome(uint8_t* data, size_t size) override
    {
        while (true) {
            const ssize_t n = ::recv(m_fd, data, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // The end of the connection and a failed read both give 0, so a shutdown from another
            // thread looks to the reader like the end of the data.
            return n > 0 ? size_t(n) : 0;
        }
    }

private:
    int m_fd;
};

// m_database and m_versions are made from m_options and not from the moved parameter, so the class
// must declare m_options before them.
ZazServer::ZazServer(ZazServerOptions options)
    : m_options(std::move(options)), m_database(m_options.database), m_versions(m_options.versions)
{
}

ZazServer::~ZazServer() { stop(); }

// Throws when the wake event, the tables or the listeners cannot be made. The accept thread starts
// last; from then on it alone opens and closes the listeners, which is why their numbers need no
// lock.
void ZazServer::start()
{
    // Nonblocking, so that reading it back in the accept loop cannot hang when the count is
    // already zero.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    // The index is complete before the first client can ask.
    CreateIndexTables(m_database);
    // The database may lie inside the served folder; it and the side files SQLite puts next to it
    // must not be read as images.
    std::vector<std::filesystem::path> own;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        own.emplace_back(m_options.database + suffix);
    // A file that cannot be indexed is journaled and does not keep the server from starting.
    for (const std::string& problem : BuildIndex(m_database, m_options.root, own)) {
        ZazJournalEntry entry;
        entry.channel = "index";
        entry.error = problem;
        m_database.journal(entry);
    }
    std::string error;
    if (!openListeners(error))
        throw std::runtime_error("cannot listen: " + error);
    m_acceptor = std::thread(&ZazServer::acceptLoop, this);
}

bool ZazServer::openListeners(std::string& error)
{
    // The first opening takes the ports of the options, later ones the ports bound before. With
    // option 0 and 40123 given by the system, "listen on" opens 40123 again, so clients keep their
    // address.
    m_controlListener = listenOn(m_controlPort != 0 ? m_controlPort : m_options.controlPort, m_controlPort, error);
    if (m_controlListener < 0)
        return false;
    m_dataListener = listenOn(m_dataPort != 0 ? m_dataPort : m_options.dataPort, m_dataPort, error);
    // Both listeners are open or neither is; the accept loop looks at the control listener alone
    // to tell.
    if (m_dataListener < 0) {
        ::close(m_controlListener);
        m_controlListener = -1;
        return false;
    }
    return true;
}

void ZazServer::closeListeners()
{
    // Setting -1 makes a second call harmless and tells the accept loop that there is nothing to
    // poll.
    for (int* fd : {&m_controlListener, &m_dataListener}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

// Ends all threads in a fixed order: first the flag and the shutdowns that wake them, then the
// accept thread, then the connections. Each control thread joins its own worker. A second call
// returns at once, also when start() never made the wake event.
void ZazServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopping || m_wake < 0)
            return;
        m_stopping = true;
        // Shutting down ends the blocking reads and sends. The closing is left to each
        // connection's thread, so that no number is closed twice.
        for (int fd : m_openSockets)
            ::shutdown(fd, SHUT_RDWR);
        for (auto& [id, client] : m_clients) {
            std::lock_guard<std::mutex> clientLock(client->lock);
            client->closed = true;
            client->changed.notify_all();
        }
    }
    m_changed.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    // The accept thread is joined before the list is taken, so no connection thread can be added
    // after the swap.
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<ConnectionThread> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The ending threads need m_lock in closeSocket; joining them while holding it would block
        // for good.
        threads.swap(m_threads);
    }
    for (ConnectionThread& connection : threads)
        connection.thread.join();
    ::close(m_wake);
}

void ZazServer::acceptLoop()
{
    while (true) {
        // Built anew in each round, as "listen off" and "listen on" change the sockets. With the
        // listeners closed only the wake event is polled.
        pollfd fds[3] = {{m_wake, POLLIN, 0}, {m_controlListener, POLLIN, 0}, {m_dataListener, POLLIN, 0}};
        const nfds_t count = m_controlListener >= 0 ? 3 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t value = 0;
            // Reading sets the count back to zero; otherwise poll would return at once again and
            // again.
            [[maybe_unused]] const ssize_t got = ::read(m_wake, &value, sizeof value);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stopping)
                    break;
            }
            applyListenRequest();
            // The listeners may just have been closed or replaced, so the results in `fds` no
            // longer belong to them; a waiting connection shows up in the next poll.
            continue;
        }
        for (int i = 1; i < int(count); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Sends small frames at once instead of holding them back to join them with later
            // data.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            spawn(i == 1 ? &ZazServer::controlConnection : &ZazServer::dataConnection, fd);
        }
    }
    closeListeners();
}

// Carries out the request of commandListen on the accept thread. Connections already accepted are
// not touched.
void ZazServer::applyListenRequest()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_listenRequest)
        return;
    const bool on = *m_listenRequest;
    // Released while the sockets are opened or closed, so the other threads go on working.
    lock.unlock();
    std::string answer = "ok";
    // "on" with open listeners does nothing and still answers "ok".
    if (on && m_controlListener < 0) {
        std::string error;
        if (!openListeners(error))
            answer = "error " + error;
    } else if (!on) {
        closeListeners();
    }
    lock.lock();
    // The waiting command looks for the cleared request. The answer is set under the same lock, so
    // it is there when the command wakes.
    m_listenRequest.reset();
    m_listenAnswer = answer;
    m_changed.notify_all();
}

void ZazServer::spawn(void (ZazServer::*body)(int), int fd)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // stop() has already gone over the open sockets and would not shut this one down.
    if (m_stopping) {
        ::close(fd);
        return;
    }
    // Entered before the thread starts, so stop() finds the socket however early it runs.
    m_openSockets.insert(fd);
    // Finished threads are collected whenever a new connection comes, which keeps the list from
    // growing. A set flag means the body has returned and needs m_lock no more, so joining under
    // the lock cannot block on it.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
    // Shared by the list entry and the thread, as the entry moves when the vector grows or is
    // swapped.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_threads.push_back({std::thread([this, body, fd, done] {
                             (this->*body)(fd);
                             done->store(true);
                         }),
                         done});
}

// Removal and close happen under one lock. Otherwise the system could give the number to a new
// connection while it is still listed, and stop() would mistake one for the other.
void ZazServer::closeSocket(int fd)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_openSockets.erase(fd);
    ::close(fd);
}

// Records a protocol error in the journal and on stderr. It closes nothing, although the line says
// so: the caller ends the connection afterwards. A null header leaves class and version unset.
void ZazServer::reportBad(int clientId, const char* channel, const ZazHeader* header, const std::string& reason)
{
    ZazJournalEntry entry;
    entry.client = clientId;
    entry.channel = channel;
    if (header != nullptr) {
        entry.frameClass = header->frameClass;
        entry.version = header->version;
    }
    entry.error = reason;
    m_database.journal(entry);
    // Put together first and written in one go, so that lines of several connections do not mix.
    std::ostringstream line;
    line << "zaz_server: client " << clientId << " channel " << channel << " class "
         << (header != nullptr ? std::to_string(header->frameClass) : std::string("none")) << ": " << reason
         << "; connection closed\n";
    std::cerr << line.str() << std::flush;
}

// Journals one received frame with the sizes of its blocks. What is stored as text depends on the
// class, since some blocks hold datasets and not text.
void ZazServer::journalFrame(int clientId, const char* channel, const ZazFrame& frame, const std::string& error,
                             const std::string& dump)
{
    ZazJournalEntry entry;
    entry.client = clientId;
    entry.channel = channel;
    entry.frameClass = frame.header.frameClass;
    entry.version = frame.header.version;
    entry.length1 = int64_t(frame.block1.size());
    entry.length2 = int64_t(frame.block2.size());
    entry.error = error;
    entry.dataset = dump;
    switch (frame.header.frameClass) {
    // Block 1 is a binary dataset here; its readable form is already in `dump`.
    case ClassQuery:
    case ClassReportQuery:
        break;
    case ClassHl7Request:
        // Block 2 is a dataset when present and is covered by `dump`.
        entry.text = blockText(frame.block1);
        break;
    case ClassShownStudy:
        entry.text = blockText(frame.block1) + "\n" + blockText(frame.block2);
        break;
    default:
        entry.text = blockText(frame.block1);
        break;
    }
    m_database.journal(entry);
}

// Runs a client from its handshake to its end: registers it, starts its worker, sends the greeting
// and queues its frames. The cleanup at the end runs for a failed greeting, a bad frame and a
// normal close alike.
void ZazServer::controlConnection(int fd)
{
    SocketSource source(fd);
    ZazFrameReader reader(source);
    ZazClientHello hello;
    try {
        hello = reader.readClientHello();
    } catch (const ZazProtocolError& error) {
        // A connection closed without a byte (a port probe) is no bad input.
        const ZazHeader header = reader.lastHeader();
        if (reader.bytesRead() > 0)
            reportBad(0, kControl, &header, std::string("handshake: ") + error.what());
        closeSocket(fd);
        return;
    }

    auto client = std::make_shared<Client>();
    client->controlFd = fd;
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Ids count up from 1, skipping 0 and the ids in use.
        do {
            ++m_lastClientId;
        } while (m_lastClientId == 0 || m_clients.count(m_lastClientId) != 0);
        client->id = m_lastClientId;
        m_clients[client->id] = client;
        // Bytes set by the "greeting" command replace the hello of one client only; the next one
        // gets the normal hello again.
        if (m_greeting) {
            answer = *m_greeting;
            m_greeting.reset();
        }
        // stop() may have gone over m_clients before this one was added. The mark lets the worker
        // return at once, so that the join below ends.
        if (m_stopping)
            client->closed = true;
    }
    // Also taken when the scripted greeting has no bytes.
    if (answer.empty())
        answer = EncodeServerHello(client->id, Utf8ToCp1252("ZAZ Testserver"));
    ZazJournalEntry entry;
    entry.client = client->id;
    entry.channel = kControl;
    entry.frameClass = hello.header.frameClass;
    entry.version = hello.header.version;
    // Four bytes are counted for each feature, so three features give 12.
    entry.length1 = int64_t(hello.features.size() * 4);
    entry.length2 = int64_t(hello.identification.size());
    entry.text = Cp1252ToUtf8(hello.identification);
    entry.features = featuresText(hello);
    m_database.journal(entry);
    client->worker = std::thread(&ZazServer::worker, this, client);

    {
        // With "hold greeting on" the client is already registered and listed by "clients", but
        // hears nothing until the switch goes off or the server stops.
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return !m_holdGreeting || m_stopping; });
    }
    if (sendAll(fd, answer.data(), answer.size())) {
        while (true) {
            ZazFrame frame;
            std::string dump;
            try {
                // False is the orderly end of the connection; input that breaks the protocol
                // throws instead.
                if (!reader.readFrame(frame))
                    break;
                // The request datasets are read here, so that one that does not
                // parse closes the connection before anything is queued.
                std::string problem;
                const uint16_t frameClass = frame.header.frameClass;
                if (frameClass == ClassQuery || frameClass == ClassReportQuery) {
                    auto dataset = DecodeDataset(frame.block1, &problem);
                    if (!dataset)
                        throw ZazProtocolError("block 1: " + problem);
                    dump = DumpDataset(*dataset);
                } else if (frameClass == ClassHl7Request && !frame.block2.empty()) {
                    auto dataset = DecodeDataset(frame.block2, &problem);
                    if (!dataset)
                        throw ZazProtocolError("block 2: " + problem);
                    dump = DumpDataset(*dataset);
                }
            } catch (const ZazProtocolError& error) {
                const ZazHeader header = reader.lastHeader();
                reportBad(client->id, kControl, &header, error.what());
                break;
            }
            // A statement is journaled by the worker, together with its result. The other frames
            // are journaled before they are queued, so their entry comes before anything their
            // answer writes.
            if (frame.header.frameClass != ClassSqlStatement)
                journalFrame(client->id, kControl, frame, {}, dump);
            std::lock_guard<std::mutex> lock(client->lock);
            client->jobs.push_back(std::move(frame));
            client->changed.notify_all();
        }
    }

    // The client is gone: its answers still queued go nowhere.
    {
        // Taken off the list first: a data connection arriving from now on finds no client, and
        // one that found it earlier sees `closed`.
        std::lock_guard<std::mutex> lock(m_lock);
        m_clients.erase(client->id);
    }
    {
        // Shut down while holding the lock: the data connection's thread
        // unpairs under it before it closes its socket, so the number is
        // still that socket's. Outside the lock it may already be the number
        // of a connection accepted since, which would be cut off.
        std::lock_guard<std::mutex> lock(client->lock);
        client->closed = true;
        if (client->dataFd >= 0)
            ::shutdown(client->dataFd, SHUT_RDWR);
        client->changed.notify_all();
    }
    {
        // `closed` was set without m_lock. Taking it before the notification makes sure a worker
        // in answerQuery is either fully asleep or has yet to test the condition, so the wakeup is
        // not lost.
        std::lock_guard<std::mutex> lock(m_lock);
        m_changed.notify_all(); // a worker waiting for "hold off"
    }
    // The worker uses the client until it returns; `closed` and the data shutdown have made sure
    // that it does.
    client->worker.join();
    closeSocket(fd);
}

// Pairs a data connection with the client whose id it sends, then reads until the end. The answers
// are written by other threads, through dataFd.
void ZazServer::dataConnection(int fd)
{
    SocketSource source(fd);
    ZazFrameReader reader(source);
    uint16_t id = 0;
    try {
        id = reader.readDataHandshake();
    } catch (const ZazProtocolError& error) {
        const ZazHeader header = reader.lastHeader();
        if (reader.bytesRead() > 0)
            reportBad(header.clientId, kData, &header, std::string("handshake: ") + error.what());
        closeSocket(fd);
        return;
    }
    std::shared_ptr<Client> client;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (auto found = m_clients.find(id); found != m_clients.end())
            client = found->second;
    }
    if (!client) {
        const ZazHeader header = reader.lastHeader();
        reportBad(id, kData, &header, "handshake: unknown client id " + std::to_string(id));
        closeSocket(fd);
        return;
    }
    {
        // Journaled before the pairing, which lets the waiting worker start on its answers.
        ZazJournalEntry entry;
        entry.client = id;
        entry.channel = kData;
        entry.frameClass = ClassDataHandshake;
        entry.version = reader.lastHeader().version;
        entry.length1 = entry.length2 = 0;
        m_database.journal(entry);
    }
    bool closed = false;
    {
        // The replaced connection is shut down under the lock, for the same
        // reason as the control connection's end does.
        std::lock_guard<std::mutex> lock(client->lock);
        // The client may have ended between the lookup and here. Pairing it then would leave a
        // connection that nobody shuts down.
        closed = client->closed;
        if (!closed) {
            // The newest connection wins. The thread of the old one wakes from its read and cleans
            // up its own socket.
            if (client->dataFd >= 0)
                ::shutdown(client->dataFd, SHUT_RDWR);
            client->dataFd = fd;
            client->changed.notify_all();
        }
    }
    if (closed) {
        closeSocket(fd);
        return;
    }

    // The client sends nothing more here; what it sends is journaled, and
    // the end of the connection unpairs it.
    while (true) {
        ZazFrame frame;
        try {
            if (!reader.readFrame(frame))
                break;
        } catch (const ZazProtocolError& error) {
            const ZazHeader header = reader.lastHeader();
            reportBad(id, kData, &header, error.what());
            break;
        }
        journalFrame(id, kData, frame);
    }
    {
        // The writer may be inside a frame: it holds writeLock until done.
        std::lock_guard<std::mutex> write(client->writeLock);
        std::lock_guard<std::mutex> lock(client->lock);
        // A replaced connection must not unpair its successor: if socket 9 took over from 7, the
        // thread of 7 finds 9 here and leaves it.
        if (client->dataFd == fd)
            client->dataFd = -1;
    }
    // Comes after the unpairing, so no sender can pick up a number that is closed or given to
    // another connection.
    closeSocket(fd);
}

// Blocks until there is a data connection, and returns false only when the client is closed. The
// connection can be lost again right afterwards, so the senders look at dataFd once more.
bool ZazServer::waitPaired(Client& client)
{
    std::unique_lock<std::mutex> lock(client.lock);
    client.changed.wait(lock, [&] { return client.closed || client.dataFd >= 0; });
    return !client.closed;
}

// Sends the bytes of one call without others in between. Returns false when no data connection is
// paired or the send fails.
bool ZazServer::sendData(Client& client, const std::string& bytes)
{
    std::lock_guard<std::mutex> write(client.writeLock);
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(client.lock);
        if (client.stalled)
            return true; // taken, never sent
        fd = client.dataFd;
    }
    return fd >= 0 && sendAll(fd, bytes.data(), bytes.size());
}

void ZazServer::worker(std::shared_ptr<Client> client)
{
    while (true) {
        ZazFrame frame;
        {
            std::unique_lock<std::mutex> lock(client->lock);
            client->changed.wait(lock, [&] { return client->closed || !client->jobs.empty(); });
            // Tested before the queue, so a closed client's remaining jobs are dropped.
            if (client->closed)
                return;
            // Moved out, so that the lock is free while the answer is made and the control thread
            // can go on queueing.
            frame = std::move(client->jobs.front());
            client->jobs.pop_front();
        }
        switch (frame.header.frameClass) {
        case ClassFileRequest:
            // Waiting here also holds up the jobs behind this one, statements included, which
            // keeps the order of the requests.
            if (waitPaired(*client))
                answerFile(*client, frame);
            break;
        case ClassQuery:
        case ClassReportQuery:
            if (waitPaired(*client))
                answerQuery(*client, frame);
            break;
        // Nothing is sent back for a statement, so it needs no data connection.
        case ClassSqlStatement:
            runStatement(*client, frame);
            break;
        case ClassVersionQuery:
            if (waitPaired(*client)) {
                std::string versions;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    // Copied, so that m_lock is not held during the send and the "versions"
                    // command can change the text meanwhile.
                    versions = m_versions;
                }
                sendData(*client, EncodeFrame(1, client->id, ClassVersionAnswer, Utf8ToCp1252(versions), {}));
            }
            break;
        default:
            break; // journaled on arrival
        }
    }
}

// Answers one file request with the request text and the bytes asked for. A request that does not
// parse, a file that is not found and one that cannot be opened get an answer of length 0, so the
// client does not wait in vain.
void ZazServer::answerFile(Client& client, const ZazFrame& frame)
{
    const std::string& requestText = frame.block1;
    const auto request = ParseFileRequest(Cp1252ToUtf8(requestText));
    // Thumbnails are made, never read from the folder.
    const std::optional<int64_t> thumbnail = request ? ThumbnailSeries(request->name) : std::nullopt;
    bool cut = false;
    std::optional<CutAnswer> cutNext;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // rfind with position 0 tests only the start of the text, so an empty prefix takes every
        // request. The prefix is compared with the request as sent, not with the parsed name.
        if (m_unansweredFiles && frame.block1.rfind(*m_unansweredFiles, 0) == 0)
            return; // journaled on arrival; never answered
        cut = m_cutFiles && frame.block1.rfind(*m_cutFiles, 0) == 0;
        // One answer of a file's bytes only: the file asked for again
        // afterwards comes whole.
        if (request && !thumbnail && request->kind != ZazFileRequest::Kind::Offsets)
            cutNext = std::exchange(m_cutNext, std::nullopt);
    }
    // From here on `file` is set only when bytes are to be streamed from it; in the other cases
    // `content` is the whole answer.
    std::string content;
    std::optional<std::filesystem::path> file;
    std::pair<uint64_t, uint64_t> span{0, 0};
    if (thumbnail) {
        content = thumbnailBytes(client.id, *thumbnail);
        // Asking for the offsets of a thumbnail gives an empty answer.
        if (request->kind == ZazFileRequest::Kind::Offsets) {
            content.clear();
        } else {
            const auto part = RequestedSpan(*request, content.size());
            content = content.substr(size_t(part.first), size_t(part.second));
        }
    } else if (request) {
        file = ResolveRequestedFile(request->name, m_options.root, m_options.configDir);
    }
    std::ifstream in;
    if (file) {
        std::error_code ec;
        const uint64_t size = std::filesystem::file_size(*file, ec);
        in.open(*file, std::ios::binary);
        if (ec || !in) {
            file.reset();
        } else if (request->kind == ZazFileRequest::Kind::Offsets) {
            // The offsets are made in memory, so the file is let go and the answer goes the way of
            // `content`.
            content = EncodeOffsets(FrameByteRanges(*file));
            file.reset();
        } else {
            span = RequestedSpan(*request, size);
            if (span.second > UINT32_MAX)
                span.second = 0; // no block can say so many bytes
        }
    }
    // Held to the end, so that no other frame gets between the head and the last piece. The slow
    // preparation above runs without it, to leave other senders free.
    std::lock_guard<std::mutex> write(client.writeLock);
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(client.lock);
        if (client.stalled)
            return;
        fd = client.dataFd;
    }
    // The connection was lost after waitPaired; the request gets no answer.
    if (fd < 0)
        return;
    // The order on the wire is header, length of the request text, that text, length of the bytes,
    // bytes. The second length is fixed before a byte of the file is read.
    std::string head = EncodeHeader(1, client.id, ClassFileAnswer);
    AppendU32(head, uint32_t(requestText.size()));
    head += requestText;
    AppendU32(head, uint32_t(file ? span.second : content.size()));
    if (cut || cutNext) {
        // The whole length announced, part of the bytes sent, and then
        // nothing more on this connection, which stays open or is closed.
        if (file) {
            // Filled with zeros first, so a file that has become shorter still gives the announced
            // length.
            content.assign(size_t(span.second), '\0');
            in.seekg(std::streamoff(span.first));
            in.read(content.data(), std::streamsize(content.size()));
        }
        // "cut next" takes precedence and sends at most what there is; "cut files" sends half, so
        // of 1001 bytes 500 go out while the head says 1001.
        const size_t sent = cutNext ? size_t(std::min<uint64_t>(cutNext->bytes, content.size())) : content.size() / 2;
        head += content.substr(0, sent);
        std::lock_guard<std::mutex> lock(client.lock);
        sendAll(fd, head.data(), head.size());
        if (cutNext && cutNext->close) {
            // Unpaired, as after "drop": the client connects again.
            ::shutdown(fd, SHUT_RDWR);
            client.dataFd = -1;
        } else {
            client.stalled = true;
        }
        return;
    }
    if (!file) {
        head += content;
        sendAll(fd, head.data(), head.size());
        return;
    }
    if (!sendAll(fd, head.data(), head.size()))
        return;
    // The bytes leave in pieces; a file that shrank meanwhile is padded with
    // zeros so that the stream stays in step.
    in.seekg(std::streamoff(span.first));
    std::vector<char> chunk(kFileChunk);
    uint64_t left = span.second;
    while (left > 0) {
        // A span of 2,500,000 bytes goes out as two pieces of 1,048,576 and one of 402,848.
        const size_t piece = size_t(std::min<uint64_t>(left, chunk.size()));
        in.read(chunk.data(), std::streamsize(piece));
        // After a short read gcount tells how much came. The stream stays failed, so later pieces
        // give 0 and are all zeros.
        const size_t got = in ? piece : size_t(std::max<std::streamsize>(in.gcount(), 0));
        std::fill(chunk.begin() + std::ptrdiff_t(got), chunk.begin() + std::ptrdiff_t(piece), '\0');
        if (!sendAll(fd, chunk.data(), piece))
            return;
        left -= piece;
    }
}

// Looks for a finished picture first and renders the first file of the series otherwise. A failure
// is journaled and gives an empty result; it is not stored, so the next request tries again.
std::string ZazServer::thumbnailBytes(int clientId, int64_t series)
{
    if (auto made = m_thumbnails.find(series))
        return *made;
    std::vector<std::vector<std::string>> rows;
    std::string problem =
        m_database.run("SELECT FirstFile FROM ZazSeries WHERE Number = ?", {std::to_string(series)}, &rows);
    std::string bytes;
    // An unknown series must set `problem`, as the rendering below reads the first row.
    if (problem.empty() && rows.empty())
        problem = "no series " + std::to_string(series);
    if (problem.empty())
        bytes = RenderThumbnail(m_options.root / rows[0][0], problem);
    if (bytes.empty()) {
        ZazJournalEntry entry;
        entry.client = clientId;
        entry.channel = "thumbnail";
        entry.error = "thumbnail of series " + std::to_string(series) + ": " + problem;
        m_database.journal(entry);
        return {};
    }
    m_thumbnails.store(series, bytes);
    return bytes;
}

// Writes one entry for each note, with the request's dump in each, so that an entry can be read on
// its own. The request itself was journaled on arrival.
void ZazServer::journalQueryNotes(int clientId, const ZazFrame& frame, const std::vector<std::string>& notes,
                                  const std::string& dump)
{
    for (const std::string& note : notes) {
        ZazJournalEntry entry;
        entry.client = clientId;
        entry.channel = "query";
        entry.frameClass = frame.header.frameClass;
        entry.version = frame.header.version;
        entry.error = note;
        entry.dataset = dump;
        m_database.journal(entry);
    }
}

// Sends a start marker, one frame for each row and a stop marker. A query without a route still
// gets both markers and so reads as an empty result.
void ZazServer::answerQuery(Client& client, const ZazFrame& frame)
{
    std::vector<std::string> rows;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Rows set by the "rows" command serve one query and are then gone. An empty list counts
        // too: it gives an answer without rows and the database is not asked.
        if (m_rows) {
            rows = std::move(*m_rows);
            m_rows.reset();
            scripted = true;
        }
    }
    if (!scripted) {
        // The block was checked on arrival.
        if (auto request = DecodeDataset(frame.block1)) {
            ZazQueryAnswer answer = AnswerQueryRequest(m_database, *request);
            if (!answer.notes.empty())
                journalQueryNotes(client.id, frame, answer.notes, DumpDataset(*request));
            rows = std::move(answer.rows);
        }
    }
    // When a send fails the answer is given up without its stop marker, as the connection is no
    // longer usable.
    if (!sendData(client, EncodeFrame(1, client.id, ClassQueryAnswer, EncodeMarker("IOD_START"), {})))
        return;
    for (const std::string& row : rows) {
        if (!sendData(client, EncodeFrame(1, client.id, ClassQueryAnswer, row, {})))
            return;
    }
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // "hold on" keeps the stop marker back, so the client has its rows but no end. The wait
        // ends with "hold off", the end of the client or the stop of the server.
        m_changed.wait(lock, [&] {
            if (!m_holdStop || m_stopping)
                return true;
            std::lock_guard<std::mutex> clientLock(client.lock);
            return client.closed;
        });
        if (m_stopping)
            return;
    }
    sendData(client, EncodeFrame(1, client.id, ClassQueryAnswer, EncodeMarker("IOD_STOP"), {}));
}

void ZazServer::runStatement(Client& client, const ZazFrame& frame)
{
    // Journaled after it has run, so that the entry carries the error text, or none on success.
    const std::string error = m_database.execute(Cp1252ToUtf8(frame.block1));
    journalFrame(client.id, kControl, frame, error);
}

// Collects the clients meant by "*" or by a number; an unknown or malformed number gives an empty
// list. m_lock is released on return, so callers can send without blocking the server, and a
// client may end in the meantime.
std::vector<std::shared_ptr<ZazServer::Client>> ZazServer::clientsNamed(const std::string& which)
{
    std::vector<std::shared_ptr<Client>> found;
    std::lock_guard<std::mutex> lock(m_lock);
    if (which == "*") {
        for (auto& [id, client] : m_clients)
            found.push_back(client);
        return found;
    }
    if (const auto id = parseNumber(which, 1, 65535)) {
        if (auto it = m_clients.find(uint16_t(*id)); it != m_clients.end())
            found.push_back(it->second);
    }
    return found;
}

// Carries out one command line and returns one line that starts with "ok" or "error". It runs on
// the caller's thread, beside the connections, and takes the locks it needs itself.
std::string ZazServer::command(const std::string& line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    const size_t split = text.find_first_of(" \t");
    const std::string name = text.substr(0, split);
    // Kept as written next to `words`, because "message" splits it at tabs and "versions" stores
    // it with its blanks.
    const std::string rest = split == std::string::npos ? std::string() : text.substr(split + 1);
    const std::vector<std::string> words = splitWords(rest);
    try {
        if (name == "clients") {
            std::string answer = "ok";
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto& [id, client] : m_clients) {
                // Nested in m_lock, in the same order as in stop() and answerQuery.
                std::lock_guard<std::mutex> clientLock(client->lock);
                answer += " " + std::to_string(id) + (client->dataFd >= 0 ? ":paired" : ":waiting");
            }
            return answer;
        }
        if (name == "message")
            return commandMessage(rest);
        if (name == "raw")
            return commandRaw(words);
        if (name == "bytes")
            return commandBytes(words);
        if (name == "greeting") {
            if (words.empty())
                return "error greeting HEX";
            const std::string bytes = HexToBytes(rest);
            std::lock_guard<std::mutex> lock(m_lock);
            m_greeting = bytes;
            return "ok greeting of " + std::to_string(bytes.size()) + " bytes";
        }
        if (name == "drop")
            return commandDrop(words);
        if (name == "cut" && !words.empty() && words[0] == "next")
            return commandCutNext(words);
        if ((name == "hold" || name == "cut") && !words.empty() && words[0] == "files") {
            std::lock_guard<std::mutex> lock(m_lock);
            return switchFiles(name, words, name == "hold" ? m_unansweredFiles : m_cutFiles);
        }
        if (name == "hold" && !words.empty() && words[0] == "greeting") {
            if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
                return "error hold greeting on|off";
            std::lock_guard<std::mutex> lock(m_lock);
            m_holdGreeting = words[1] == "on";
            // Wakes the control threads that wait with their greeting.
            m_changed.notify_all();
            return "ok hold greeting " + words[1];
        }
        // Comes after "hold files" and "hold greeting", which would otherwise end here with a
        // usage error.
        if (name == "hold") {
            if (words.size() != 1 || (words[0] != "on" && words[0] != "off"))
                return "error hold on|off";
            std::lock_guard<std::mutex> lock(m_lock);
            m_holdStop = words[0] == "on";
            m_changed.notify_all();
            return "ok hold " + words[0];
        }
        if (name == "listen") {
            if (words.size() != 1 || (words[0] != "on" && words[0] != "off"))
                return "error listen on|off";
            return commandListen(words[0]);
        }
        if (name == "rows")
            return commandRows(words);
        if (name == "offline" || name == "online")
            return commandArchive(name, words);
        if (name == "versions") {
            std::lock_guard<std::mutex> lock(m_lock);
            m_versions = rest;
            return "ok versions";
        }
        return "error unknown command: " + name;
    } catch (const std::exception& error) {
        // An exception thrown while a command runs becomes its answer, so a bad argument does not
        // end the server.
        return std::string("error ") + error.what();
    }
}

// The fields are split at tabs, so UID, text and details may contain blanks or be empty, but the
// tabs between them must all be there.
std::string ZazServer::commandMessage(const std::string& rest)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = rest.find('\t', start);
        fields.push_back(rest.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() != 5)
        return "error message CLIENT|*<tab>KIND<tab>UID<tab>TEXT<tab>DETAILS";
    const auto kind = parseNumber(fields[1], INT32_MIN, INT32_MAX);
    if (!kind)
        return "error kind is no number: " + fields[1];
    const std::string dataset = EncodeServerMessage(int(*kind), fields[2], fields[3], fields[4]);
    int sent = 0;
    for (auto& client : clientsNamed(fields[0]))
        sent += sendData(*client, EncodeFrame(1, client->id, ClassServerMessage, dataset, {})) ? 1 : 0;
    // "*" with nobody connected is a success with 0 receivers; a client named by number must have
    // been reached.
    if (sent == 0 && fields[0] != "*")
        return "error no paired client " + fields[0];
    return "ok message to " + std::to_string(sent);
}

// Sends a frame with a free choice of version, class and blocks, so frames the server would not
// make itself can be sent too. With "*" only the first client gets it.
std::string ZazServer::commandRaw(const std::vector<std::string>& words)
{
    if (words.size() != 5)
        return "error raw CLIENT VERSION CLASS HEX1 HEX2";
    const auto version = parseNumber(words[1], 0, 65535);
    const auto frameClass = parseNumber(words[2], 0, 65535);
    if (!version || !frameClass)
        return "error version and class are numbers 0..65535";
    const std::string block1 = blockOrEmpty(words[3]);
    const std::string block2 = blockOrEmpty(words[4]);
    auto clients = clientsNamed(words[0]);
    if (clients.empty())
        return "error no client " + words[0];
    const auto& client = clients.front();
    if (!sendData(*client, EncodeFrame(uint16_t(*version), client->id, uint16_t(*frameClass), block1, block2)))
        return "error client " + words[0] + " has no data connection";
    return "ok raw";
}

std::string ZazServer::commandBytes(const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return "error bytes CLIENT HEX";
    // The words are joined, so the hex text may be written with blanks: "01 02 03" gives three
    // bytes. They go out as they are, without a frame header.
    std::string hex;
    for (size_t i = 1; i < words.size(); ++i)
        hex += words[i];
    const std::string bytes = HexToBytes(hex);
    auto clients = clientsNamed(words[0]);
    if (clients.empty())
        return "error no client " + words[0];
    if (!sendData(*clients.front(), bytes))
        return "error client " + words[0] + " has no data connection";
    return "ok bytes " + std::to_string(bytes.size());
}

std::string ZazServer::commandDrop(const std::vector<std::string>& words)
{
    if (words.size() != 2 || (words[1] != "control" && words[1] != "data" && words[1] != "both"))
        return "error drop CLIENT|* control|data|both";
    const auto clients = clientsNamed(words[0]);
    if (clients.empty() && words[0] != "*")
        return "error no client " + words[0];
    for (const auto& client : clients) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The control thread takes its client off the list under m_lock before it closes the
            // socket. While the client is listed, the number is therefore still that of its
            // connection.
            if (words[1] != "data" && m_clients.count(client->id) != 0)
                ::shutdown(client->controlFd, SHUT_RDWR);
        }
        if (words[1] == "control")
            continue;
        {
            // Shut down before writeLock is asked for: a worker stuck in a send holds writeLock,
            // and only the shutdown makes its send fail and let go.
            std::lock_guard<std::mutex> clientLock(client->lock);
            if (client->dataFd >= 0)
                ::shutdown(client->dataFd, SHUT_RDWR);
        }
        // Unpaired before the answer: what comes next waits for a new data
        // connection instead of going to the dropped one.
        std::lock_guard<std::mutex> write(client->writeLock);
        std::lock_guard<std::mutex> clientLock(client->lock);
        client->dataFd = -1;
    }
    return "ok dropped " + std::to_string(clients.size());
}

std::string ZazServer::commandCutNext(const std::vector<std::string>& words)
{
    const char* usage = "error cut next BYTES stall|close";
    if (words.size() != 3 || (words[2] != "stall" && words[2] != "close"))
        return usage;
    size_t used = 0;
    uint64_t bytes = 0;
    try {
        bytes = std::stoull(words[1], &used);
    } catch (const std::exception&) {
        return usage;
    }
    // stoull stops at the first foreign character, so "10x" would otherwise count as 10.
    if (used != words[1].size())
        return usage;
    std::lock_guard<std::mutex> lock(m_lock);
    // Replaces an earlier order that no file answer has used yet.
    m_cutNext = CutAnswer{bytes, words[2] == "close"};
    return "ok cut next after " + words[1] + " bytes, then " + words[2];
}

std::string ZazServer::commandListen(const std::string& state)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The accept thread owns the listeners, so the command only leaves its wish here, wakes that
    // thread and waits.
    m_listenRequest = state == "on";
    m_listenAnswer.clear();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    // The wait releases m_lock, which the accept thread needs to read the request and to clear it.
    m_changed.wait(lock, [&] { return !m_listenRequest || m_stopping; });
    // The answer was emptied above; if it is still empty, the wait ended because the server is
    // stopping.
    if (m_listenAnswer != "ok")
        return m_listenAnswer.empty() ? "error stopping" : m_listenAnswer;
    return "ok listen " + state + " control=" + std::to_string(m_controlPort) + " data=" + std::to_string(m_dataPort);
}

// All files are encoded before m_rows is touched, so one bad file leaves the earlier rows in
// place. Without files the next query gets an empty answer.
std::string ZazServer::commandRows(const std::vector<std::string>& words)
{
    std::vector<std::string> rows;
    for (const std::string& file : words) {
        std::string problem;
        std::string row = EncodeDatasetFile(file, problem);
        if (row.empty())
            return "error " + file + ": " + problem;
        rows.push_back(std::move(row));
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_rows = std::move(rows);
    return "ok rows " + std::to_string(m_rows->size());
}

std::string ZazServer::commandArchive(const std::string& name, const std::vector<std::string>& words)
{
    const bool offline = name == "offline";
    if (words.size() != (offline ? 3u : 1u))
        return offline ? "error offline UID DISC STATUS" : "error online UID";
    std::vector<std::vector<std::string>> found;
    // An UPDATE that meets no row is no error in SQL, so an unknown study has to be found out
    // beforehand.
    if (const std::string error = m_database.run("SELECT ID FROM DcmStudy WHERE UID = ?", {words[0]}, &found);
        !error.empty())
        return "error " + error;
    if (found.empty())
        return "error no study " + words[0];
    // The words come as UID, disc, status, but the placeholders ask for the UID last.
    const std::string error =
        offline ? m_database.run("UPDATE DcmStudy SET ArchiveStatus = 2, DiscNumber = ?, DiscStatus = ? WHERE UID = ?",
                                 {words[1], words[2], words[0]})
                : m_database.run("UPDATE DcmStudy SET ArchiveStatus = 0, DiscNumber = '', DiscStatus = '' WHERE UID = ?",
                                 {words[0]});
    if (!error.empty())
        return "error " + error;
    if (offline)
        return "ok offline " + words[0];
    // Every client learns that the study can be opened again.
    const std::string message = EncodeServerMessage(0, words[0], "", "");
    int sent = 0;
    // Counts the clients the message could be given to; one without a data connection is passed
    // over and does not get it later.
    for (auto& client : clientsNamed("*"))
        sent += sendData(*client, EncodeFrame(1, client->id, ClassServerMessage, message, {})) ? 1 : 0;
    return "ok online " + words[0] + " message to " + std::to_string(sent);
}

} // namespace zaz
