#include "HttpServer.h"

#include "BQVEventFactory.h"
#include "CallInBridge.h"
#include "Cp1252.h"
#include "LocalSocketOwner.h"
#include "QVCallStudyEvent.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TThread.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

std::function<CallInAnswer(uint16_t typeKey, const char* eventText)> HttpServerCallIn =
    [](uint16_t typeKey, const char* eventText) { return CallInEvent(typeKey, eventText); };

namespace {

// A caller cannot make the server collect an unbounded list.
constexpr size_t MaxHttpPatientIds = 100;
// The library keeps every argument of a request in its fixed memory of the
// connection; a call with too many of them (500 short ones, or fewer long
// ones) fills it, and the library can answer nothing at all. A call above
// either bound is refused as too long, from its request line alone. 400
// arguments, as many as a call ever had answered, stay taken.
constexpr size_t MaxHttpCallArguments = 400;
constexpr size_t MaxHttpCallBytes = 8192;
// The library's memory of one connection: a request line at the bounds
// above, its arguments and the usual headers fit with room to spare.
constexpr size_t HttpConnectionMemory = 64 * 1024;
// How long a stop waits for the requests under way to get their pages.
constexpr auto HttpStopGrace = std::chrono::seconds(5);
// A caller sends its request as soon as it has connected: a connection that
// stays silent this long is dropped, and one whose request line and headers
// have not all arrived this long after it connected (or after its last
// answer) is dropped too, however it trickles its bytes. So connections that
// never finish their request cannot hold the server for long. A request
// being served is not cut: the daemon's thread serves it and counts no time
// meanwhile.
constexpr unsigned int HttpRequestArrivalSeconds = 10;
constexpr auto HttpRequestArrivalLimit = std::chrono::seconds(HttpRequestArrivalSeconds);
// How often the connections still sending their requests are looked over.
constexpr auto HttpArrivalCheckInterval = std::chrono::milliseconds(500);
// Connections the server keeps at once, and from any one address: far below
// the descriptors the process may open, and enough for a RIS and a browser.
constexpr unsigned int HttpMaxConnections = 128;
constexpr unsigned int HttpMaxConnectionsPerAddress = 32;
// Connections dropped to make room for a new caller are closed by the
// daemon's thread a moment later: the daemon may hold that many more.
constexpr unsigned int HttpDroppedConnectionsPending = 16;

const char* const HttpArgumentNames[] = {"ai_id", "pa_familyname", "pa_givenname", "pa_birthdate", "pa_sex", "Username"};

using HttpClock = std::chrono::steady_clock;

// A connection the daemon holds: its socket, whether a request is arriving
// on it (not while one is served) and since when.
struct HttpConnection {
    MHD_socket socket = MHD_INVALID_SOCKET;
    // The caller's IPv4 address (0 for another kind).
    in_addr_t address = 0;
    bool arriving = true;
    HttpClock::time_point arrivalStart;
    // Shut down to make room or for taking too long; the daemon closes it.
    bool dropped = false;
    // A caller on this machine whose user is not the one this program runs
    // for (or cannot be known): its call is refused.
    bool otherUser = false;
    // The caller's user, when a socket of this machine is the other end.
    std::optional<uid_t> callerUser;
};

struct HttpServerState {
    MHD_Daemon* daemon = nullptr;
    // Taken at the start: the daemon's thread reads them.
    bool utf8 = true;
    bool restricted = false;
    std::vector<in_addr_t> allowed;
    // The refused addresses told in the log so far, under `lock`: an
    // administrator learns which caller is not listed, and a caller that
    // keeps trying (or many addresses) cannot fill the log.
    std::set<in_addr_t> refusedTold;
    // The users of this machine whose calls were refused, told once each.
    std::set<std::optional<uid_t>> otherUsersTold;
    // The port found taken, told once a run.
    int32_t takenPortTold = 0;
    // Callers' users found without the socket diagnostics, told once a run.
    bool tablesReadTold = false;
    // Requests between their first invocation and their completion.
    std::mutex lock;
    std::condition_variable idle;
    int active = 0;
    // The connections between their start and their close, under `lock`.
    std::map<MHD_Connection*, HttpConnection> connections;
    // Drops the connections whose requests take too long to arrive.
    std::thread arrivalWatch;
    bool stopWatch = false;
    std::condition_variable watchWake;

    // A process may end with the server still running (the program ends by
    // exit(), not by stopping its servers): the watch ends with the state.
    ~HttpServerState()
    {
        if (!arrivalWatch.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            stopWatch = true;
        }
        watchWake.notify_all();
        arrivalWatch.join();
    }
};

HttpServerState& httpState()
{
    static HttpServerState state;
    return state;
}

// The per-request context: the request has been seen once; a body arrived;
// the request line is too long to be taken.
char HttpRequestMarker;
char HttpBodyMarker;
char HttpTooLongMarker;

std::string htmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

MHD_Result answerPage(MHD_Connection* connection, unsigned int status, const std::string& utf8Page,
                      const char* allow = nullptr)
{
    const std::string bytes = Utf8ToCp1252(utf8Page);
    MHD_Response* response =
        MHD_create_response_from_buffer(bytes.size(), const_cast<char*>(bytes.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
        return MHD_NO;
    if (allow != nullptr)
        MHD_add_response_header(response, "Allow", allow);
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result refuse(MHD_Connection* connection, unsigned int status, const char* reason, const char* allow = nullptr)
{
    const std::string title = std::to_string(status) + " " + reason;
    return answerPage(connection, status, "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>", allow);
}

bool addressAllowed(const sockaddr* client)
{
    const HttpServerState& state = httpState();
    if (!state.restricted)
        return true;
    if (client == nullptr || client->sa_family != AF_INET)
        return false;
    const in_addr_t address = reinterpret_cast<const sockaddr_in*>(client)->sin_addr.s_addr;
    for (const in_addr_t allowed : state.allowed) {
        if (allowed == address)
            return true;
    }
    return false;
}

// Ends a connection the daemon holds: the daemon reads its end and closes it.
// Under the state's lock, while the connection is listed, so its socket is
// still the daemon's.
void dropConnection(HttpConnection& connection)
{
    connection.dropped = true;
    ::shutdown(connection.socket, SHUT_RDWR);
}

// The HTTP library's own messages (a caller that closed before its request
// was whole, a request too large) go into the program's log, not onto the
// terminal: any caller can cause them, as often as it likes.
void logLibraryMessage(void*, const char* format, va_list arguments)
{
    char text[512] = {};
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    QV_LOG(QV_LOG_DEBUG, "HTTP call server: " << line);
}

// Refused addresses told at most this many times a run.
constexpr size_t HttpRefusedAddressesTold = 64;

// Writes a WARN line the first time an address that is not listed calls.
void tellRefused(HttpServerState& state, const sockaddr* client)
{
    std::string address = "an address that is not IPv4";
    in_addr_t key = INADDR_NONE;
    if (client != nullptr && client->sa_family == AF_INET) {
        const in_addr ipv4 = reinterpret_cast<const sockaddr_in*>(client)->sin_addr;
        key = ipv4.s_addr;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4, text, sizeof text) != nullptr)
            address = text;
    }
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.refusedTold.size() > HttpRefusedAddressesTold || !state.refusedTold.insert(key).second)
            return;
        if (state.refusedTold.size() > HttpRefusedAddressesTold) {
            QV_LOG(QV_LOG_WARN, "HTTP calls refused from more than " << HttpRefusedAddressesTold
                                                                     << " addresses; further ones are not told");
            return;
        }
    }
    QV_LOG(QV_LOG_WARN, "HTTP call from " << address << " refused: not in KVHttpAllowedClients");
}

// The IPv4 address of a caller, 0 for another kind.
in_addr_t ipv4Of(const sockaddr* client)
{
    return client != nullptr && client->sa_family == AF_INET
               ? reinterpret_cast<const sockaddr_in*>(client)->sin_addr.s_addr
               : in_addr_t{0};
}

// Whether the daemon takes a new connection, asked before it takes a slot:
// an address that is not listed is refused at once. When every slot is held,
// or every slot one address may hold, the connection that has waited longest
// for its request makes room (of that address when its slots are full):
// callers that trickle their requests cannot keep a listed caller out, not
// even from the caller's own address. Daemon's thread.
MHD_Result acceptConnection(void*, const sockaddr* client, socklen_t)
{
    HttpServerState& state = httpState();
    if (!addressAllowed(client)) {
        tellRefused(state, client);
        return MHD_NO;
    }
    const in_addr_t address = ipv4Of(client);
    std::lock_guard<std::mutex> guard(state.lock);
    unsigned int held = 0;
    unsigned int heldByAddress = 0;
    HttpConnection* longestArriving = nullptr;
    HttpConnection* longestArrivingOfAddress = nullptr;
    const auto longer = [](HttpConnection* known, const HttpConnection& connection) {
        return connection.arriving && (known == nullptr || connection.arrivalStart < known->arrivalStart);
    };
    for (auto& [handle, connection] : state.connections) {
        if (connection.dropped)
            continue;
        ++held;
        if (longer(longestArriving, connection))
            longestArriving = &connection;
        if (connection.address != address)
            continue;
        ++heldByAddress;
        if (longer(longestArrivingOfAddress, connection))
            longestArrivingOfAddress = &connection;
    }
    if (heldByAddress >= HttpMaxConnectionsPerAddress) {
        if (longestArrivingOfAddress == nullptr)
            return MHD_NO;
        dropConnection(*longestArrivingOfAddress);
        return MHD_YES;
    }
    if (held < HttpMaxConnections)
        return MHD_YES;
    if (longestArriving == nullptr)
        return MHD_NO;
    dropConnection(*longestArriving);
    return MHD_YES;
}

// Keeps the list of the daemon's connections. Daemon's thread.
void connectionChanged(void*, MHD_Connection* handle, void**, MHD_ConnectionNotificationCode code)
{
    HttpServerState& state = httpState();
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        std::lock_guard<std::mutex> guard(state.lock);
        state.connections.erase(handle);
        return;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(handle, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr)
        return;
    // Every user of this machine reaches 127.0.0.1 and the shipped port is
    // the same for all: the caller's own socket tells whose call it is.
    // One of this machine whose user cannot be found is refused too.
    // The kernel is asked for the caller's one socket: a walk over every
    // socket of the machine for each connection let callers that open many
    // connections keep the daemon's thread from taking any other.
    const PeerUser caller = ConnectionPeerUser(info->connect_fd);
    const bool otherUser = caller.user ? *caller.user != ::geteuid() : PeerIsLoopback(info->connect_fd);
    bool tellTablesRead = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        tellTablesRead = !caller.diagnosed && !state.tablesReadTold;
        state.tablesReadTold = state.tablesReadTold || tellTablesRead;
        HttpConnection& connection = state.connections[handle];
        connection.socket = info->connect_fd;
        connection.callerUser = caller.user;
        connection.otherUser = otherUser;
        if (const MHD_ConnectionInfo* client = MHD_get_connection_info(handle, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            connection.address = ipv4Of(client->client_addr);
        connection.arrivalStart = HttpClock::now();
    }
    if (!tellTablesRead)
        return;
    try {
        QV_LOG(QV_LOG_WARN, "HTTP call server: the kernel's socket diagnostics cannot be asked; each caller's "
                            "user is looked up in the whole socket tables, which is slow with many sockets");
    } catch (...) {
        // A line that cannot be written must not end the daemon's thread;
        // the connection is taken all the same.
    }
}

// Marks the request of a connection arrived (true) or a new one awaited.
void noteArrival(MHD_Connection* handle, bool arrived)
{
    HttpServerState& state = httpState();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto it = state.connections.find(handle);
    if (it == state.connections.end())
        return;
    it->second.arriving = !arrived;
    it->second.arrivalStart = HttpClock::now();
}

// Drops, until the server stops, every connection whose request has been
// arriving longer than a request may take. Own thread.
void watchArrivals()
{
    HttpServerState& state = httpState();
    std::unique_lock<std::mutex> guard(state.lock);
    while (!state.watchWake.wait_for(guard, HttpArrivalCheckInterval, [&state] { return state.stopWatch; })) {
        const HttpClock::time_point now = HttpClock::now();
        for (auto& [handle, connection] : state.connections) {
            if (connection.arriving && !connection.dropped && now - connection.arrivalStart > HttpRequestArrivalLimit)
                dropConnection(connection);
        }
    }
}

void stopArrivalWatch()
{
    HttpServerState& state = httpState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.stopWatch = true;
    }
    state.watchWake.notify_all();
    if (state.arrivalWatch.joinable())
        state.arrivalWatch.join();
}

// Called by the library with the request line's target before it parses the
// arguments into the connection's memory: a call above the bounds is marked
// (the mark is the request's first context), logged once, and its arguments
// are cut off here so that the library parses none of them and the access
// handler can still answer it. Daemon's thread.
void* markTooLongCall(void*, const char* target, MHD_Connection*)
{
    if (target == nullptr)
        return nullptr;
    const size_t bytes = std::strlen(target);
    const char* query = std::strchr(target, '?');
    const size_t arguments = query == nullptr ? 0 : 1 + size_t(std::count(query + 1, target + bytes, '&'));
    if (bytes <= MaxHttpCallBytes && arguments <= MaxHttpCallArguments)
        return nullptr;
    // The library's own buffer of the request line, which it parses next.
    if (query != nullptr)
        const_cast<char*>(query)[1] = '\0';
    try {
        QV_LOG(QV_LOG_WARN, "HTTP call refused as too long: " << arguments << " arguments in " << bytes
                                                              << " bytes (taken are at most " << MaxHttpCallArguments
                                                              << " arguments and " << MaxHttpCallBytes << " bytes)");
    } catch (...) {
        // A line that cannot be written must not end the daemon's thread;
        // the call is refused all the same.
    }
    return &HttpTooLongMarker;
}

MHD_Result refuseTooLong(MHD_Connection* connection)
{
    const std::string title = std::to_string(MHD_HTTP_URI_TOO_LONG) + " URI Too Long";
    return answerPage(connection, MHD_HTTP_URI_TOO_LONG,
                      "<html><head><title>" + title + "</title></head><body><h1>" + title +
                          "</h1><h3>Der Aufruf ist zu lang: angenommen werden höchstens " +
                          std::to_string(MaxHttpCallArguments) + " Parameter in " + std::to_string(MaxHttpCallBytes) +
                          " Zeichen.</h3></body></html>");
}

std::string argument(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
    if (value == nullptr)
        return std::string();
    return httpState().utf8 ? Utf8ToAnsiOrKeep(value) : Cp1252ToUtf8(value);
}

std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool hasBody(MHD_Connection* connection)
{
    if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr)
        return true;
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return length != nullptr && std::string(length).find_first_not_of("0 \t") != std::string::npos;
}

// The caller's user when the connection comes from another user of this
// machine (none inside: a user that could not be found); none outside when
// the call is this user's or comes from another host.
std::optional<std::optional<uid_t>> otherUserOf(MHD_Connection* handle)
{
    HttpServerState& state = httpState();
    std::lock_guard<std::mutex> guard(state.lock);
    const auto it = state.connections.find(handle);
    if (it == state.connections.end() || !it->second.otherUser)
        return std::nullopt;
    return it->second.callerUser;
}

// Answers a call of another user of this machine, which must not open a
// study on this user's screen, and tells it in the log once for each user.
MHD_Result refuseOtherUser(MHD_Connection* connection, std::optional<uid_t> caller)
{
    HttpServerState& state = httpState();
    bool tell = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        tell = state.otherUsersTold.insert(caller).second;
    }
    const std::string who = caller ? "user " + std::to_string(*caller) : std::string("an unknown user");
    if (tell)
        QV_LOG(QV_LOG_WARN, "HTTP call of " << who << " refused: this program runs for user " << ::geteuid()
                                            << "; each user of this computer needs a KVHttpPort of their own");
    return answerPage(connection, MHD_HTTP_FORBIDDEN,
                      "<html><head><title>403 Anderer Benutzer</title></head><body><h1>403 Anderer Benutzer</h1>"
                      "<p>Dieser Aufruf kommt von einem anderen Benutzer dieses Rechners. Devodir nimmt hier nur "
                      "Aufrufe seines eigenen Benutzers an; jeder Benutzer braucht einen eigenen KVHttpPort "
                      "(zuvor.ini, [ViewerSettings]).</p></body></html>");
}

// The complete request: the event, the bridge and the page.
MHD_Result serveCall(MHD_Connection* connection)
{
    ValuePairList pairs;
    std::string body;
    const std::string patientIds = argument(connection, "pa_id");
    if (!patientIds.empty()) {
        std::string list;
        for (const char c : patientIds) {
            if (c != '[' && c != ']')
                list += c;
        }
        size_t start = 0;
        while (start <= list.size()) {
            const size_t comma = list.find(',', start);
            const std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (piece.empty())
                break;
            pairs.emplace_back("pa_id", piece);
            if (pairs.size() > MaxHttpPatientIds)
                return refuse(connection, MHD_HTTP_BAD_REQUEST, "Bad Request");
            body += "<br/>pa_id: " + htmlEscape(piece);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    for (const char* name : HttpArgumentNames) {
        const std::string value = argument(connection, name);
        if (value.empty())
            continue;
        pairs.emplace_back(name, value);
        body += "<br/>" + std::string(name) + ": " + htmlEscape(value);
    }

    CallInAnswer answer = CallInAnswer::Dropped;
    std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(60));
    if (auto* call = dynamic_cast<QVCallStudyEvent*>(event.get())) {
        call->setValuePairs(pairs);
        std::ostringstream text;
        call->writeToStream(text);
        if (HttpServerCallIn)
            answer = HttpServerCallIn(60, text.str().c_str());
    }
    // The caller learns that its call opens nothing: none of its keys is
    // one the program searches by (the call's handling logs it).
    if (answer == CallInAnswer::TakenSearchingNothing) {
        body += "<h3>Es wird nichts geöffnet: nach keinem der Parameter wird gesucht (RAZUzoruv.ini [Corba]).</h3>";
    }

    // The recognised arguments inside the page's body, under its heading.
    const std::string page = "<html><head><title>Devodir Webinterface</title></head><body><h1>Devodir "
                             "Webinterface</h1><h3>Es wurden folgende Parameter erkannt:</h3>" +
                             body + "</body></html>";
    // A dropped call is told apart from an opened one, and both from one
    // that opens nothing.
    unsigned int status = MHD_HTTP_OK;
    if (answer == CallInAnswer::Dropped)
        status = MHD_HTTP_SERVICE_UNAVAILABLE;
    else if (answer == CallInAnswer::TakenSearchingNothing)
        status = MHD_HTTP_UNPROCESSABLE_CONTENT;
    return answerPage(connection, status, page);
}

MHD_Result handleRequest(MHD_Connection* connection, const char* url, const char* method, size_t* uploadSize,
                         void** context)
{
    if (*context == &HttpTooLongMarker) {
        noteArrival(connection, true);
        return refuseTooLong(connection);
    }
    if (*context == nullptr) {
        // Everything that can be refused from the request line and the
        // headers is answered at once.
        noteArrival(connection, true);
        if (const std::optional<std::optional<uid_t>> caller = otherUserOf(connection))
            return refuseOtherUser(connection, *caller);
        if (lowerAscii(url != nullptr ? url : "") != "/loadstudy")
            return refuse(connection, MHD_HTTP_NOT_FOUND, "Not Found");
        if (std::string(method != nullptr ? method : "") != "GET")
            return refuse(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method Not Allowed", "GET");
        if (hasBody(connection))
            return refuse(connection, MHD_HTTP_BAD_REQUEST, "Bad Request");
        HttpServerState& state = httpState();
        {
            std::lock_guard<std::mutex> guard(state.lock);
            ++state.active;
        }
        *context = &HttpRequestMarker;
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        *uploadSize = 0;
        *context = &HttpBodyMarker;
        return MHD_YES;
    }
    if (*context == &HttpBodyMarker)
        return refuse(connection, MHD_HTTP_BAD_REQUEST, "Bad Request");
    return serveCall(connection);
}

void HttpRequestCompleted(void*, MHD_Connection* connection, void** context, MHD_RequestTerminationCode)
{
    // A connection kept open after its answer has as long for its next
    // request as a new one.
    noteArrival(connection, false);
    if (context == nullptr || *context == nullptr)
        return;
    // A call refused as too long was never counted as under way.
    const bool counted = *context != &HttpTooLongMarker;
    *context = nullptr;
    if (!counted)
        return;
    HttpServerState& state = httpState();
    std::lock_guard<std::mutex> guard(state.lock);
    --state.active;
    state.idle.notify_all();
}

// Stops the daemon off the GUI thread: the daemon's thread may wait in the
// bridge for the GUI thread, which serves it while it waits for this one.
class HttpStopThread : public TThread
{
public:
    explicit HttpStopThread(MHD_Daemon* daemon) : m_daemon(daemon) {}
    ~HttpStopThread() override { EndThread(); }

protected:
    void Execute() override
    {
        HttpServerState& state = httpState();
        // No new connections; the requests under way finish first.
        const MHD_socket listener = MHD_quiesce_daemon(m_daemon);
        {
            std::unique_lock<std::mutex> guard(state.lock);
            state.idle.wait_for(guard, HttpStopGrace, [&state] { return state.active == 0; });
        }
        MHD_stop_daemon(m_daemon);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.connections.clear();
        }
        if (listener != MHD_INVALID_SOCKET)
            ::close(listener);
    }

private:
    MHD_Daemon* m_daemon;
};

} // namespace

// The daemon's access handler, on its thread: no exception may leave it.
MHD_Result HandleHttpRequest(void*, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char*, size_t* uploadSize, void** context)
{
    try {
        return handleRequest(connection, url, method, uploadSize, context);
    } catch (const std::exception& error) {
        QV_LOG(QV_LOG_ERROR, "HTTP call failed: " << error.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "HTTP call failed");
    }
    try {
        return refuse(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "Internal Server Error");
    } catch (...) {
        return MHD_NO;
    }
}

TQVString Utf8ToAnsiOrKeep(const std::string& bytes)
{
    return Cp1252ToUtf8(bytes, true);
}

bool StartHttpServer(int32_t port)
{
    HttpServerState& state = httpState();
    if (state.daemon != nullptr)
        return true;
    state.utf8 = URLEncodingUTF8;
    state.allowed.clear();
    state.restricted = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.refusedTold.clear();
    }
    std::string list = KVHttpAllowedClients;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        if (!entry.empty()) {
            state.restricted = true;
            in_addr address{};
            if (inet_pton(AF_INET, entry.c_str(), &address) == 1)
                state.allowed.push_back(address.s_addr);
            else
                QV_LOG(QV_LOG_WARN, "KVHttpAllowedClients: not an IPv4 address: " << entry);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Without a list of clients only this computer may call: the server
    // switches users and opens studies for whoever asks.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(state.restricted ? INADDR_ANY : INADDR_LOOPBACK);
    // The daemon's own limit leaves room for the connections dropped to make
    // room and not closed yet: the server's limits, the one of all and the
    // one of each address, are kept when it accepts (a limit of an address
    // in the daemon would refuse a caller before room could be made).
    state.daemon = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_USE_ITC, static_cast<uint16_t>(port), &acceptConnection,
        nullptr, &HandleHttpRequest, nullptr, MHD_OPTION_EXTERNAL_LOGGER, &logLibraryMessage, nullptr,
        MHD_OPTION_URI_LOG_CALLBACK, &markTooLongCall, nullptr, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        HttpConnectionMemory,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_CONNECTION_TIMEOUT, HttpRequestArrivalSeconds, MHD_OPTION_CONNECTION_LIMIT,
        HttpMaxConnections + HttpDroppedConnectionsPending, MHD_OPTION_STRICT_FOR_CLIENT, static_cast<int>(1), MHD_OPTION_NOTIFY_COMPLETED,
        &HttpRequestCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION, &connectionChanged, nullptr, MHD_OPTION_END);
    if (state.daemon == nullptr) {
        const int error = errno;
        // Another program holds the port (often another user's, with the
        // same shipped port): told once a run, as every focus tries again.
        if (state.takenPortTold != port) {
            state.takenPortTold = port;
            const std::optional<uid_t> holder = ListeningPortUser(static_cast<uint16_t>(port));
            // Another instance of this user gives the port up when asked;
            // another user's program never does.
            const int32_t level = holder && *holder == ::geteuid() ? QV_LOG_WARN : QV_LOG_ERROR;
            QV_LOG(level, "HTTP call server: port " << port << " cannot be used ("
                                                           << std::strerror(error != 0 ? error : EADDRINUSE) << ")"
                                                           << (holder ? "; it is held by user " + std::to_string(*holder)
                                                                      : std::string())
                                                           << "; HTTP calls do not reach this program");
        }
        return false;
    }
    state.stopWatch = false;
    state.arrivalWatch = std::thread(&watchArrivals);
    return true;
}

bool StopHttpServer()
{
    HttpServerState& state = httpState();
    if (state.daemon == nullptr)
        return true;
    stopArrivalWatch();
    try {
        HttpStopThread stopper(state.daemon);
        state.daemon = nullptr;
        stopper.Resume();
        stopper.WaitFor();
    } catch (const std::exception& error) {
        QV_LOG(QV_LOG_ERROR, "StopHttpServer: " << error.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "StopHttpServer failed");
    }
    return true;
}
