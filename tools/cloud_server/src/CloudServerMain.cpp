// cloud_server: the cloud service the cloud library talks to in tests, over
// libmicrohttpd on 127.0.0.1 with its records in SQLite. Every request needs
// basic authentication; answers are plain text, a decimal number or "ok",
// failures a status of 400 or more with a text.
//
//   cloud_server --store DIR --user U --pass P [--port N] [--database FILE] [--log FILE]
//
// It prints "CLOUD ready port=<p>" and reads commands from its standard input
// (one a line, each answered with one line) until that ends or SIGTERM comes:
//   account NAME            a creator account; answers its id
//   activate EMAIL          marks the account of that address activated
//   fail-next STATUS TEXT   the next upload is answered so and stores nothing
//   slow on|off             uploads are read at 64 KiB/s
// The request log holds one line per answer, "<method> <path> <status>";
// neither credentials nor query values go into it.

#include "CloudStore.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace cloudserver {
namespace {

// Compared both with a declared Content-Length and with the bytes really counted. Exactly 67108864
// bytes still pass, since both tests use >.
constexpr int64_t kMaxUpload = 64LL * 1024 * 1024;
constexpr int64_t kSlowStep = 16 * 1024;                      // a quarter of 64 KiB
constexpr auto kSlowPause = std::chrono::milliseconds(250);
// Used twice: as the listener's receive buffer and as the memory limit of each connection, so that
// neither the kernel nor the library holds much of a body ahead of the handler.
constexpr int kSocketBuffer = 16 * 1024;

struct Options
{
    // 0 lets the kernel choose a free port at bind; the ready line reports the one it chose.
    int port = 0;
    std::string store;
    std::string database;
    std::string user;
    std::string password;
    // Empty means no request log: the stream stays closed and writeLog returns at once.
    std::string log;
};

// A failure armed by the fail-next command and used up by one upload.
struct FailNext
{
    unsigned status = 0;
    std::string text;
};

// State shared by the command loop on the main thread and the daemon's connection threads. What
// changes while both run has its own guard: logLock for the stream, failLock for failNext, an
// atomic for slow. It must outlive the daemon, which holds a plain pointer to it.
struct Service
{
    Options options;
    std::unique_ptr<CloudStore> store;
    std::mutex logLock;
    std::ofstream log;
    std::atomic<bool> slow{false};
    std::mutex failLock;
    std::optional<FailNext> failNext;
};

// One upload in progress: its bytes go to an incoming file until the request ends.
struct Upload
{
    int64_t account = 0;
    int64_t mapping = 0;
    UploadOptions options;
    std::string incoming;
    int fd = -1;
    // Counts what was taken from the body, including bytes left unwritten because of tooLarge or
    // writeFailed.
    int64_t bytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    // Set once storeUpload has moved the file to its final place; from then on discard() has
    // nothing to unlink.
    bool stored = false;
    // Set by the first piece read while slow is on, so bytes received before that do not add to
    // the delay.
    std::optional<std::chrono::steady_clock::time_point> slowSince;
    int64_t slowBytes = 0;

    // Covers a client that breaks off: requestCompleted deletes the upload, and the partly
    // received file goes with it.
    ~Upload() { discard(); }

    // Drops what was received, before any answer goes out, so that a client
    // never sees a refused upload's bytes still lying in the store.
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        // Resetting the descriptor and the path makes a second call do nothing. That call does
        // come: a refused upload is discarded before its answer and again by the destructor.
        fd = -1;
        if (!stored && !incoming.empty())
            ::unlink(incoming.c_str());
        incoming.clear();
    }
};

// A decimal number without sign, blanks or anything after it.
std::optional<int64_t> strictNumber(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    const char* end = text + std::strlen(text);
    int64_t value = 0;
    const auto [last, error] = std::from_chars(text, end, value);
    // from_chars stops at the first character it cannot use, so last must reach the end: "12a"
    // fails. A value too big for int64_t sets error. "-0" parses to 0 and would pass value < 0,
    // hence the test of the sign itself.
    if (error != std::errc() || last != end || value < 0 || *text == '-' || *text == '+')
        return std::nullopt;
    return value;
}

const char* argument(MHD_Connection* connection, const char* name)
{
    return MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
}

// Turns a missing parameter into an empty string, so callers treat absent and empty alike.
std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

void writeLog(Service& service, const char* method, const char* url, unsigned status)
{
    // main opens the stream before the daemon starts, so this test needs no lock. The write does,
    // since each connection has its own thread.
    if (!service.log.is_open())
        return;
    std::lock_guard lock(service.logLock);
    service.log << method << ' ' << url << ' ' << status << std::endl;
}

MHD_Result answer(Service& service, MHD_Connection* connection, const char* method, const char* url, unsigned status,
                  const std::string& body)
{
    // Logged before the response is queued, so a client that has its answer finds the line already
    // in the log.
    writeLog(service, method, url, status);
    // Callers pass temporaries such as std::to_string(id), which may be gone before the library
    // sends the body, hence the copy.
    MHD_Response* response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, "Content-Type", "text/plain; charset=utf-8");
    MHD_Result result;
    // A 401 needs the challenge header that tells the client to send credentials; the basic auth
    // call adds it. A fail-next of 401 takes this way too.
    if (status == MHD_HTTP_UNAUTHORIZED)
        result = MHD_queue_basic_auth_fail_response(connection, "Ondrel", response);
    else
        result = MHD_queue_response(connection, status, response);
    // Queuing takes a reference of its own; this gives up the one from creation, whether or not
    // queuing worked.
    MHD_destroy_response(response);
    return result;
}

bool authorised(Service& service, MHD_Connection* connection)
{
    // Both strings are allocated by the library and may be null, as when the request has no
    // credentials. They are tested before the comparison and freed separately after it.
    char* password = nullptr;
    char* user = MHD_basic_auth_get_username_password(connection, &password);
    const bool ok = user && password && service.options.user == user && service.options.password == password;
    if (user)
        MHD_free(user);
    if (password)
        MHD_free(password);
    return ok;
}

// Checks and prepares an upload; answers at once when it is refused.
MHD_Result beginUpload(Service& service, MHD_Connection* connection, const char* method, const char* url,
                       void** context)
{
    // Numbers are checked first, then the database, and only then is a file created, so a request
    // refused by these checks leaves nothing in the store.
    const std::optional<int64_t> account = strictNumber(argument(connection, "account"));
    const std::optional<int64_t> mapping = strictNumber(argument(connection, "mapping"));
    if (!account || !mapping || *account <= 0 || *mapping <= 0)
        return answer(service, connection, method, url, MHD_HTTP_BAD_REQUEST, "Konto oder Zuordnung ist keine Zahl");
    // The mapping must belong to this very account; one that exists under another account gives
    // 404 as well.
    if (!service.store->accountExists(*account) || !service.store->mappingOf(*mapping, *account))
        return answer(service, connection, method, url, MHD_HTTP_NOT_FOUND, "Konto oder Zuordnung unbekannt");
    auto upload = std::make_unique<Upload>();
    upload->account = *account;
    upload->mapping = *mapping;
    // Filled by position, so the order here must follow the fields of UploadOptions. None of these
    // is required: a missing one is stored as an empty text.
    upload->options = {text(argument(connection, "name")), text(argument(connection, "dicom")),
                       text(argument(connection, "quality")), text(argument(connection, "size")),
                       text(argument(connection, "multiple"))};
    upload->fd = service.store->openIncoming(upload->incoming);
    if (upload->fd < 0)
        return answer(service, connection, method, url, MHD_HTTP_INTERNAL_SERVER_ERROR, "Ablage nicht beschreibbar");
    *context = upload.release();
    // The upload now lives in *context until requestCompleted deletes it. Returning without a
    // queued answer tells the library to go on and deliver the body.
    return MHD_YES;
}

// Runs once per piece of the body and a last time with *size 0, when the upload is stored or
// refused. Trouble found midway only sets a flag: the rest of the body is read and dropped, and
// the answer waits for that last call.
MHD_Result continueUpload(Service& service, MHD_Connection* connection, const char* method, const char* url,
                          const char* data, size_t* size, Upload& upload)
{
    if (*size > 0) {
        size_t take = *size;
        if (service.slow) {
            // Paced by what was read so far, whatever the size of each piece.
            if (!upload.slowSince)
                upload.slowSince = std::chrono::steady_clock::now();
            // The deadline follows from the bytes taken before this piece: after 32768 of them it
            // lies 32768 * 250 / 16384 = 500 ms past slowSince. A deadline already past does not
            // wait. The sleep holds up this connection's thread only.
            std::this_thread::sleep_until(*upload.slowSince + upload.slowBytes * kSlowPause / kSlowStep);
            // Bytes beyond the step stay counted in *size, and the library hands them in again
            // with the next call.
            take = std::min(take, size_t(kSlowStep));
            upload.slowBytes += int64_t(take);
        }
        // With 67108860 bytes taken, a piece of 4 still fits and one of 5 does not. The file is
        // dropped at once, and the flag keeps the code below from writing to the closed
        // descriptor.
        if (!upload.tooLarge && upload.bytes + int64_t(take) > kMaxUpload) {
            upload.tooLarge = true;
            upload.discard();
        }
        if (!upload.tooLarge && !upload.writeFailed) {
            size_t written = 0;
            // write may take fewer bytes than asked for, so the loop goes on from where it
            // stopped.
            while (written < take) {
                const ssize_t n = ::write(upload.fd, data + written, take - written);
                if (n <= 0) {
                    upload.writeFailed = true;
                    break;
                }
                written += size_t(n);
            }
        }
        upload.bytes += int64_t(take);
        *size -= take;
        return MHD_YES;
    }
    if (upload.fd >= 0)
        ::close(upload.fd);
    upload.fd = -1;
    if (upload.tooLarge)
        return answer(service, connection, method, url, MHD_HTTP_CONTENT_TOO_LARGE, "Datei zu gross");
    std::optional<FailNext> fail;
    {
        // Swapped out under the lock, so that of several uploads ending together just one gets the
        // armed failure. The size test stands before this, so an upload that is too large does not
        // use it up.
        std::lock_guard lock(service.failLock);
        fail.swap(service.failNext);
    }
    if (fail) {
        upload.discard();
        return answer(service, connection, method, url, fail->status, fail->text);
    }
    if (upload.writeFailed) {
        upload.discard();
        return answer(service, connection, method, url, MHD_HTTP_INTERNAL_SERVER_ERROR, "Ablage nicht beschreibbar");
    }
    try {
        const int64_t id = service.store->storeUpload(upload.incoming, upload.account, upload.mapping, upload.options,
                                                      upload.bytes);
        upload.stored = true;
        return answer(service, connection, method, url, MHD_HTTP_OK, std::to_string(id));
    } catch (const std::exception& error) {
        // The cause goes to standard error; the client gets a fixed text.
        std::cerr << "cloud_server: " << error.what() << std::endl;
        upload.discard();
        return answer(service, connection, method, url, MHD_HTTP_INTERNAL_SERVER_ERROR, "Ablage fehlgeschlagen");
    }
}

MHD_Result handleRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                         const char* data, size_t* size, void** context)
{
    Service& service = *static_cast<Service*>(cls);
    // Only beginUpload sets *context, so this is a later call for an upload whose first call has
    // already passed the credential and length tests. Other requests are answered in their first
    // call.
    if (*context)
        return continueUpload(service, connection, method, url, data, size, *static_cast<Upload*>(*context));
    if (!authorised(service, connection))
        return answer(service, connection, method, url, MHD_HTTP_UNAUTHORIZED, "Anmeldung abgelehnt");
    // A body declared too large is refused before any of it is read; one
    // sent in chunks is counted as it comes (uploads are the only bodies read).
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    // Without a Content-Length the lookup gives null, strictNumber gives nothing, and the test
    // below is skipped.
    const std::optional<int64_t> declared = strictNumber(length);
    if (declared && *declared > kMaxUpload)
        return answer(service, connection, method, url, MHD_HTTP_CONTENT_TOO_LARGE, "Anfrage zu gross");
    // The library passes the path without its query, so a plain comparison finds the route and the
    // log receives no parameters.
    const std::string path = url;
    const bool get = std::strcmp(method, "GET") == 0;
    const bool post = std::strcmp(method, "POST") == 0;
    // The handler is called from C code, which an exception must not reach; errors of the store
    // become a 500 here.
    try {
        if (get && path == "/hello")
            return answer(service, connection, method, url, MHD_HTTP_OK, "ok");
        if (get && path == "/account") {
            const char* name = argument(connection, "name");
            if (!name)
                return answer(service, connection, method, url, MHD_HTTP_BAD_REQUEST, "Name fehlt");
            // An unknown name is no failure: the answer is 200 with 0, as for an unknown key under
            // /mapping.
            return answer(service, connection, method, url, MHD_HTTP_OK, std::to_string(service.store->findAccount(name)));
        }
        if (post && path == "/account") {
            const std::string email = text(argument(connection, "email"));
            const std::optional<int64_t> creator = strictNumber(argument(connection, "creator"));
            // The creator only has to be a number, so 0 is accepted, while an account given for a
            // mapping or an upload must be above 0.
            if (email.empty() || !creator)
                return answer(service, connection, method, url, MHD_HTTP_BAD_REQUEST, "Adresse oder Ersteller fehlt");
            const int64_t id = service.store->createAccount(email, text(argument(connection, "puk")), *creator);
            return answer(service, connection, method, url, MHD_HTTP_OK, std::to_string(id));
        }
        if (get && path == "/activated") {
            const char* email = argument(connection, "email");
            if (!email)
                return answer(service, connection, method, url, MHD_HTTP_BAD_REQUEST, "Adresse fehlt");
            return answer(service, connection, method, url, MHD_HTTP_OK, std::to_string(service.store->activated(email)));
        }
        if (get && path == "/mapping") {
            const char* key = argument(connection, "key");
            if (!key)
                return answer(service, connection, method, url, MHD_HTTP_BAD_REQUEST, "Schluessel fehlt");
            return answer(service, connection, method, url, MHD_HTTP_OK, std::to_string(service.store->findMapping(key)));
        }
        if (post && path == "/mapping") {
            const std::string key = text(argument(connection, "key"));
            const std::optional<int64_t> account = strictNumber(argument(connection, "account"));
            if (key.empty() || !account || *account <= 0)
                return answer(service, connection, method, url, MHD_HTTP_BAD_REQUEST, "Schluessel oder Konto fehlt");
            // The Mappings table has no foreign key, so this test is what keeps a mapping from
            // naming an account that does not exist.
            if (!service.store->accountExists(*account))
                return answer(service, connection, method, url, MHD_HTTP_NOT_FOUND, "Konto unbekannt");
            return answer(service, connection, method, url, MHD_HTTP_OK,
                          std::to_string(service.store->createMapping(key, *account)));
        }
        if (post && path == "/file")
            return beginUpload(service, connection, method, url, context);
    } catch (const std::exception& error) {
        std::cerr << "cloud_server: " << error.what() << std::endl;
        return answer(service, connection, method, url, MHD_HTTP_INTERNAL_SERVER_ERROR, "Datenbankfehler");
    }
    // Also reached by a known path with another method, such as DELETE /account.
    return answer(service, connection, method, url, MHD_HTTP_NOT_FOUND, "unbekannte Anfrage");
}

void requestCompleted(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
{
    // Runs for plain requests too, where the pointer is null and delete does nothing.
    delete static_cast<Upload*>(*context);
    *context = nullptr;
}

// Runs on the main thread while requests are being served, so it reaches shared state through the
// store's methods, failLock or the atomic flag.
std::string runCommand(Service& service, const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "account" && !rest.empty())
        return std::to_string(service.store->creatorAccount(rest));
    if (verb == "activate" && !rest.empty())
        return service.store->activate(rest) ? "ok" : "error no account of that address";
    if (verb == "fail-next") {
        const std::size_t gap = rest.find(' ');
        // For "503 try later" the gap is at 3, the status 503 and the text "try later". Without a
        // blank the whole rest is the number and the text stays empty.
        const std::optional<int64_t> status = strictNumber(rest.substr(0, gap).c_str());
        if (!status || *status < 100 || *status > 599)
            return "error status expected";
        std::lock_guard lock(service.failLock);
        // Replaces a failure that is still armed; they do not queue up.
        service.failNext = FailNext{unsigned(*status), gap == std::string::npos ? std::string() : rest.substr(gap + 1)};
        return "ok";
    }
    if (verb == "slow" && (rest == "on" || rest == "off")) {
        // Uploads under way follow the change with their next piece.
        service.slow = rest == "on";
        return "ok";
    }
    return "error unknown command";
}

bool parseOptions(int argc, char** argv, Options& options)
{
    // Steps through name and value pairs. A last argument without a partner is not visited here;
    // the test of argc at the end refuses it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--port") {
            const std::optional<int64_t> port = strictNumber(value.c_str());
            if (!port || *port > 65535)
                return false;
            options.port = int(*port);
        } else if (name == "--store")
            options.store = value;
        else if (name == "--database")
            options.database = value;
        else if (name == "--user")
            options.user = value;
        else if (name == "--pass")
            options.password = value;
        else if (name == "--log")
            options.log = value;
        else
            return false;
    }
    // The program name plus pairs makes argc odd: 5 for --store and --user with their values, 6
    // with a stray word, which fails.
    return argc % 2 == 1 && !options.store.empty() && !options.user.empty();
}

} // namespace
} // namespace cloudserver

int main(int argc, char** argv)
{
    using namespace cloudserver;
    Service service;
    if (!parseOptions(argc, argv, service.options)) {
        std::cerr << "usage: cloud_server --store DIR --user U --pass P [--port N] [--database FILE] [--log FILE]\n";
        return 2;
    }
    if (service.options.database.empty())
        service.options.database = service.options.store + "/cloud.sqlite";
    try {
        service.store = std::make_unique<CloudStore>(service.options.store, service.options.database);
    } catch (const std::exception& error) {
        std::cerr << "cloud_server: " << error.what() << std::endl;
        return 1;
    }
    if (!service.options.log.empty()) {
        service.log.open(service.options.log, std::ios::app);
        if (!service.log) {
            std::cerr << "cloud_server: cannot open " << service.options.log << std::endl;
            return 1;
        }
    }

    // SIGTERM is taken by the command loop; the server's threads never see it.
    sigset_t signals;
    // Blocked before the daemon starts, because new threads inherit the mask. With SIGPIPE
    // blocked, writing to a closed connection or pipe fails with EPIPE instead of ending the
    // process.
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    // A blocked SIGTERM stays pending and makes this descriptor readable, so one poll can wait for
    // commands and the signal. If it cannot be created, the loop watches standard input alone.
    const int signalFd = ::signalfd(-1, &terminate, SFD_CLOEXEC);

    // A small receive buffer, which the accepted connections inherit, keeps
    // what the kernel takes in ahead of a slow upload small, so that a
    // client's progress follows what the service has really read.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int receiveBuffer = kSocketBuffer;
    const int reuse = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(service.options.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The chain stops at the first call that fails, so errno in the message belongs to that call.
    if (listener < 0 || ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0
        || ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
        std::cerr << "cloud_server: cannot listen on 127.0.0.1:" << service.options.port << ": " << std::strerror(errno)
                  << std::endl;
        return 1;
    }
    // The port argument is 0 because the listening socket is handed over ready. One thread per
    // connection lets a paced upload sleep without delaying others. A connection idle for 30
    // seconds is closed, and requestCompleted then drops its upload.
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_ERROR_LOG, 0, nullptr, nullptr,
        &handleRequest, &service, MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_NOTIFY_COMPLETED, &requestCompleted,
        nullptr, MHD_OPTION_CONNECTION_TIMEOUT, 30u, MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(kSocketBuffer),
        MHD_OPTION_END);
    if (!daemon) {
        std::cerr << "cloud_server: cannot listen on 127.0.0.1:" << service.options.port << std::endl;
        return 1;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    std::printf("CLOUD ready port=%u\n", info ? unsigned(info->port) : 0u);
    // Standard output is fully buffered on a pipe; without the flush a test waiting for this line
    // would not see it.
    std::fflush(stdout);

    std::string buffer;
    bool running = true;
    while (running) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (::poll(fds, signalFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (signalFd >= 0 && (fds[1].revents & POLLIN))
            break;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // End of input stops the service just as SIGTERM does; a last line without a newline is
        // not run.
        if (n <= 0)
            break;
        buffer.append(chunk, size_t(n));
        std::size_t end;
        // One read may bring several lines or part of one; what follows the last newline stays in
        // buffer for the next read.
        while ((end = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            std::string reply;
            try {
                reply = runCommand(service, line);
            } catch (const std::exception& error) {
                // An error of the store becomes the reply, so a caller that reads one line per
                // command is not left waiting.
                reply = std::string("error ") + error.what();
            }
            std::printf("%s\n", reply.c_str());
            std::fflush(stdout);
        }
    }
    // Ends the connection threads before service goes out of scope, since they use its store, log
    // and locks.
    MHD_stop_daemon(daemon);
    if (signalFd >= 0)
        ::close(signalFd);
    return 0;
}
