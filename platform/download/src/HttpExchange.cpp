/*
 * Sends one GET or POST through libcurl and returns the status with the start of the body, or a
 * German text on why no answer came. exchangeHttp opens the body file once, then loops over the
 * addresses: each hop passes the caller's check, gets a new handle with the shared rules and runs
 * to its end, and the status then decides between another hop and the answer. The libcurl
 * callbacks share one ExchangeState on exchangeHttp's stack, which carries the file, the kept
 * answer, the silence clock and the progress across the hops.
 */
#include "HttpExchange.h"

#include "DownloadTransfer.h"
#include "TransferErrorText.h"
#include "TransferRules.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace qvdownload {
namespace {

using ExchangeClock = std::chrono::steady_clock;
// Bytes of an answer past this are taken from the network but dropped.
constexpr std::size_t kExchangeBodyLimit = 64 * 1024;

// Lives for one exchangeHttp call. Each hop starts received, lastActivity, lastUp and lastDown
// afresh; the file, its size and the last reported share stay.
struct ExchangeState
{
    const HttpExchangeRequest* request = nullptr;
    // -1 means no body file; the hop then sends an empty POST or a GET.
    int fd = -1;
    long long bodySize = 0;      // bytes of the file to send
    std::string received;
    ExchangeClock::time_point lastActivity;
    // -1 equals no real byte count, so the first tick of a hop counts as activity.
    long long lastUp = -1;
    long long lastDown = -1;
    // Tells silence from other failures, since libcurl reports just an abort by the callback.
    bool stalled = false;
    int lastShare = -1;          // the last share reported, across redirects
    bool sentWhole = false;
    // Holds no time until lastShare has left -1.
    ExchangeClock::time_point lastReport;
};

struct ExchangeHandleCleanup
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ExchangeUrlCleanup
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Scheme, host and port of an address ("" when it cannot be read).
std::string originOf(const std::string& url)
{
    std::unique_ptr<CURLU, ExchangeUrlCleanup> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(handle.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK)
            return {};
        std::string value = text;
        curl_free(text);
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
        origin += value + "|";
    }
    return origin;
}

// Passes read's 0 at the end of the file on to libcurl as the end of the body; a read error aborts
// the transfer.
size_t exchangeRead(char* buffer, size_t size, size_t count, void* user)
{
    ExchangeState& state = *static_cast<ExchangeState*>(user);
    const ssize_t n = ::read(state.fd, buffer, size * count);
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// Lets libcurl go back in the file when it has to send the body again within one hop.
int exchangeSeek(void* user, curl_off_t offset, int origin)
{
    ExchangeState& state = *static_cast<ExchangeState*>(user);
    return ::lseek(state.fd, static_cast<off_t>(offset), origin) < 0 ? CURL_SEEKFUNC_FAIL : CURL_SEEKFUNC_OK;
}

// Returns the full length even when bytes are dropped, because a smaller number makes libcurl fail
// the transfer. With 65000 bytes kept and 1000 arriving, 536 are appended and 1000 returned.
size_t exchangeWrite(char* data, size_t size, size_t count, void* user)
{
    ExchangeState& state = *static_cast<ExchangeState*>(user);
    const size_t length = size * count;
    if (state.received.size() < kExchangeBodyLimit)
        state.received.append(data, std::min(length, kExchangeBodyLimit - state.received.size()));
    return length;
}

// Passes on a share only when it is above the last one. A body sent again after a 307 therefore
// stays quiet until it gets past the share already reported.
void reportShare(ExchangeState& state, int share)
{
    const HttpExchangeRequest& request = *state.request;
    if (!request.progress || share <= state.lastShare)
        return;
    request.progress(share);
    state.lastShare = share;
    state.lastReport = ExchangeClock::now();
}

// libcurl calls this throughout the transfer, also while nothing moves. Any change of either byte
// count restarts the silence clock; after 15 connection timeouts without one (150 s at 10000 ms)
// the non-zero return ends the transfer.
int exchangeTick(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    ExchangeState& state = *static_cast<ExchangeState*>(user);
    const ExchangeClock::time_point now = ExchangeClock::now();
    if (upNow != state.lastUp || downNow != state.lastDown) {
        state.lastUp = upNow;
        state.lastDown = downNow;
        state.lastActivity = now;
    } else if (now - state.lastActivity > std::chrono::milliseconds(15LL * state.request->connectionTimeoutMs)) {
        state.stalled = true;
        return 1;
    }
    if (state.fd >= 0 && state.bodySize > 0) {
        // The last share, 100, waits for the whole body and comes once.
        const int share = static_cast<int>(std::min<long long>(99, upNow * 100 / state.bodySize));
        // The first share goes out at once, later ones after the interval. With 500000 of 2000000
        // bytes sent the share is 25.
        if (state.lastShare < 0 || now - state.lastReport >= kProgressInterval)
            reportShare(state, share);
    }
    return 0;
}

// The share sent counts what left for the network: a send buffer that the
// kernel lets grow to megabytes would take a whole file at once and leave the
// share at 99 while the data still waits in it.
constexpr int kUploadSendBuffer = 64 * 1024;

// libcurl calls this on a new socket before connecting it. The result of setsockopt is not looked
// at, as a refusal makes the shares less exact but not the transfer wrong.
int limitSendBuffer(void*, curl_socket_t socket, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN) {
        const int size = kUploadSendBuffer;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

// Other 3xx codes, such as 304, go back to the caller as answers.
bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// Works byte by byte, so UTF-8 needs no special care: "a b/ü" becomes "a%20b%2F%C3%BC". The
// unsigned type keeps c >> 4 within the 16 digits for bytes above 127.
std::string encodeQueryValue(const std::string& value)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Any final HTTP status, 404 or 500 included, sets answered; error is filled on the ways out that
// bring no answer.
HttpExchangeAnswer exchangeHttp(const HttpExchangeRequest& request)
{
    initializeTransfers();
    HttpExchangeAnswer answer;
    ExchangeState state;
    state.request = &request;
    // Refers to state.fd itself, so it closes the file opened below on every return.
    struct FileCloser
    {
        int& fd;
        ~FileCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{state.fd};
    if (request.post && !request.bodyFile.empty()) {
        state.fd = ::open(request.bodyFile.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info{};
        // Opening a folder for reading succeeds, so the type is checked as well.
        if (state.fd < 0 || ::fstat(state.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            answer.error = request.bodyFile + ": " + (state.fd < 0 ? std::strerror(errno) : "keine Datei");
            return answer;
        }
        state.bodySize = static_cast<long long>(info.st_size);
    }
    const std::string firstOrigin = originOf(request.url);
    std::string url = request.url;
    // Hop 0 is the caller's address and hops 1 to 5 are redirects; hop 6 fails before it connects.
    for (long hop = 0;; ++hop) {
        if (hop > kMaxRedirects) {
            answer.error = "mehr als " + std::to_string(kMaxRedirects) + " Weiterleitungen";
            return answer;
        }
        if (request.allowAddress && !request.allowAddress(url)) {
            answer.error = hop == 0 ? "Adresse nicht erlaubt" : "Weiterleitung an eine nicht erlaubte Adresse";
            return answer;
        }
        // A new handle for each hop starts without the credentials set for the one before.
        std::unique_ptr<CURL, ExchangeHandleCleanup> curl(curl_easy_init());
        if (!curl) {
            answer.error = "libcurl nicht bereit";
            return answer;
        }
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        applyTransferRules(handle, request.connectionTimeoutMs, false);
        // Two unreadable addresses both give an empty origin and would match, hence the check for
        // empty.
        if (!firstOrigin.empty() && originOf(url) == firstOrigin && (!request.user.empty() || !request.password.empty())) {
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(handle, CURLOPT_USERNAME, request.user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.c_str());
        }
        if (request.post) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            if (state.fd >= 0) {
                // An earlier hop may have read the file to its end, and a 307 or 308 sends it
                // again from the start.
                if (::lseek(state.fd, 0, SEEK_SET) != 0) {
                    answer.error = request.bodyFile + ": " + std::strerror(errno);
                    return answer;
                }
                curl_easy_setopt(handle, CURLOPT_READFUNCTION, exchangeRead);
                curl_easy_setopt(handle, CURLOPT_READDATA, &state);
                curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, exchangeSeek);
                curl_easy_setopt(handle, CURLOPT_SEEKDATA, &state);
                curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state.bodySize));
                curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, limitSendBuffer);
            } else {
                // Without an explicit empty body libcurl would read the POST data from standard
                // input.
                curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
                curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
            }
        }
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, exchangeWrite);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
        // libcurl leaves the progress callback out by default, and with it the silence check would
        // be gone.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, exchangeTick);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
        state.received.clear();
        state.lastActivity = ExchangeClock::now();
        state.lastUp = state.lastDown = -1;
        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK) {
            answer.error = state.stalled ? "keine Daten seit " + std::to_string(15LL * request.connectionTimeoutMs / 1000) + " s"
                                         : TransferErrorText(code);
            return answer;
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // libcurl gives the target as a full address, in memory that belongs to the handle; it is
        // copied into url before the handle goes.
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        const bool keepsPost = status == 307 || status == 308;
        // A POST answered with 301, 302 or 303 is not followed: that answer goes to the caller.
        if (isRedirect(status) && location && (!request.post || keepsPost)) {
            url = location;
            continue;
        }
        curl_off_t uploaded = 0;
        curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        // A server may answer before it has read the whole body, and then 100 is not reported. An
        // empty file has no earlier shares and reports just this 100.
        if (state.fd >= 0 && uploaded == state.bodySize)
            reportShare(state, 100);
        answer.answered = true;
        answer.status = status;
        answer.body = std::move(state.received);
        return answer;
    }
}

} // namespace qvdownload
