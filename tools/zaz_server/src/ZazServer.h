#pragma once
// The image server of the server-side tests: a control port that takes the
// clients' requests and a data port on which each client's answers, files and
// notices leave, in the order of its requests. Test commands (one line each,
// answered "ok ..." or "error ...") script rows, messages and faults.

#include "ZazDatabase.h"
#include "ZazThumbnails.h"
#include "ZazWire.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zaz {

struct ZazServerOptions {
    std::filesystem::path root;
    std::filesystem::path configDir;
    std::string database;
    uint16_t controlPort = 0; // 0: a free port
    uint16_t dataPort = 0;
    std::string versions;     // UTF-8, the class 24 answer
};

class ZazServer
{
public:
    explicit ZazServer(ZazServerOptions options);
    ~ZazServer();
    ZazServer(const ZazServer&) = delete;
    ZazServer& operator=(const ZazServer&) = delete;

    // Binds both ports on 127.0.0.1 and starts taking connections; throws
    // std::runtime_error when a port cannot be bound.
    void start();
    // Closes every connection and waits for every thread.
    void stop();

    uint16_t controlPort() const { return m_controlPort; }
    uint16_t dataPort() const { return m_dataPort; }

    // One test command; the answer line without its line end.
    std::string command(const std::string& line);

private:
    struct Client;
    class SocketSource;

    void acceptLoop();
    void applyListenRequest();
    bool openListeners(std::string& error);
    void closeListeners();
    void spawn(void (ZazServer::*body)(int), int fd);

    void controlConnection(int fd);
    void dataConnection(int fd);
    void worker(std::shared_ptr<Client> client);
    bool waitPaired(Client& client);
    bool sendData(Client& client, const std::string& bytes);
    void answerFile(Client& client, const ZazFrame& frame);
    void answerQuery(Client& client, const ZazFrame& frame);
    void journalQueryNotes(int clientId, const ZazFrame& frame, const std::vector<std::string>& notes,
                           const std::string& dump);
    // The BMP of a series, made at its first request; empty (journaled) when it cannot be made.
    std::string thumbnailBytes(int clientId, int64_t series);
    void runStatement(Client& client, const ZazFrame& frame);
    // `dump`: the frame's dataset as the journal shows it, when it has one.
    void journalFrame(int clientId, const char* channel, const ZazFrame& frame, const std::string& error = {},
                      const std::string& dump = {});
    void reportBad(int clientId, const char* channel, const ZazHeader* header, const std::string& reason);

    void closeSocket(int fd);
    std::vector<std::shared_ptr<Client>> clientsNamed(const std::string& which);

    std::string commandMessage(const std::string& rest);
    std::string commandRaw(const std::vector<std::string>& words);
    std::string commandBytes(const std::vector<std::string>& words);
    std::string commandDrop(const std::vector<std::string>& words);
    std::string commandListen(const std::string& state);
    std::string commandCutNext(const std::vector<std::string>& words);
    std::string commandRows(const std::vector<std::string>& words);
    std::string commandArchive(const std::string& name, const std::vector<std::string>& words);

    ZazServerOptions m_options;
    ZazDatabase m_database;
    ZazThumbnailCache m_thumbnails;
    uint16_t m_controlPort = 0;
    uint16_t m_dataPort = 0;

    std::mutex m_lock; // everything below
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_holdStop = false;
    // Control handshakes are read and journalled but not answered until it
    // is off: a client stays in the middle of making its first connection.
    bool m_holdGreeting = false;
    // File requests whose name starts with this get no answer at all (a
    // server that never delivers); none while empty.
    std::optional<std::string> m_unansweredFiles;
    // File answers to requests starting with this are cut in half, after
    // which their data connection carries nothing more; none while empty.
    std::optional<std::string> m_cutFiles;
    // The next file answer (not a thumbnail's) stops after this many of its
    // bytes; its data connection then stays open and silent, or is closed.
    struct CutAnswer {
        uint64_t bytes = 0;
        bool close = false;
    };
    std::optional<CutAnswer> m_cutNext;
    std::optional<std::string> m_greeting;
    // Scripted rows in stream form: they answer the next query instead of the index.
    std::optional<std::vector<std::string>> m_rows;
    std::string m_versions;
    std::map<uint16_t, std::shared_ptr<Client>> m_clients;
    uint16_t m_lastClientId = 0;
    std::set<int> m_openSockets;
    // Connection threads; a finished one is joined when the next one starts.
    struct ConnectionThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<ConnectionThread> m_threads;

    // The listening sockets belong to the accept thread; commands ask it to
    // close or reopen them and wait for its answer.
    int m_controlListener = -1;
    int m_dataListener = -1;
    int m_wake = -1; // eventfd
    std::optional<bool> m_listenRequest;
    std::string m_listenAnswer;
    std::thread m_acceptor;
};

} // namespace zaz
