/*
 * Downloads one HTTP or HTTPS file with libcurl into a ".part" file beside the target and renames
 * it once the answer is known to be complete. The setters fill one settings record behind a mutex,
 * which downloadFile copies at its start, so they have to be called before it; the abort flag is
 * kept per thread instead. During an attempt libcurl calls back with headers, body bytes and
 * ticks, and the callbacks note in an Attempt what came and why they ended it. downloadFile judges
 * the attempt from these notes and then finishes, gives up or tries again, continuing the kept
 * bytes if the answer allowed it.
 */
#include "DownloadTransfer.h"

#include "TransferErrorText.h"
#include "TransferRules.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace qvdownload {
namespace {

struct TransferSettings
{
    DownloadStatusFunc status = nullptr;
    DownloadProgressFunc progress = nullptr;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    int connectionTimeoutMs = 4000;
    int retryCount = 1;
    std::string user;
    std::string password;
    long long fileLimit = DownloadFileLimit;
};

// Guards g_settings and is held only while a value is set or the whole record is copied, not
// during a transfer or a callback to the program.
std::mutex g_settingsLock;
TransferSettings g_settings;
// Per thread: a transfer runs on its caller's thread, whose owner may end it.
thread_local const int* t_abortFlag = nullptr;
std::once_flag g_curlInitialized;

using Clock = std::chrono::steady_clock;

// What the headers of the final answer of one attempt said.
struct AnswerHead
{
    // The status stays 0 until a status line is read; in the three numbers below, -1 means that
    // the header was missing or, for Content-Range, not of the expected form.
    long status = 0;
    long long contentLength = -1;
    long long rangeStart = -1;
    long long rangeTotal = -1;
    bool chunked = false;
    bool acceptRanges = false;
    std::string etag;
    std::string lastModified;
};

// The state of one try, shared by the libcurl callbacks and downloadFile. libcurl holds a pointer
// to it, so it has to live until curl_easy_perform returns. A callback that ends the transfer sets
// a flag here first, because libcurl's own code would only say that a callback stopped it.
struct Attempt
{
    const TransferSettings* settings = nullptr;
    int fd = -1;
    long long resumeFrom = 0;   // bytes already in ".part" that a range request continues
    // Size of the whole file, not of the remaining range: taken from the earlier attempt when
    // resuming, replaced by the Content-Length of a full answer, -1 when unknown.
    long long expectedTotal = -1;
    AnswerHead head;
    bool headDone = false;
    bool rangeRefused = false;  // a 206 that does not continue the file
    long long received = 0;     // body bytes of the final answer
    long long limit = -1;       // the most body bytes taken; negative: no limit
    long long unsizedLimit = -1; // the same for an answer without a length
    bool tooLong = false;       // the answer passed the limit
    bool writeFailed = false;
    // Time of the last body bytes, or of the start of the attempt before any came; the silence
    // check measures from here.
    Clock::time_point lastData;
    Clock::time_point lastProgress;
    bool progressSent = false;
    bool stalled = false;
    bool aborted = false;       // the thread's abort flag ended it
};

// Header names and URL schemes are case-insensitive. The casts are needed because std::tolower is
// undefined for negative char values.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

void report(const TransferSettings& settings, const std::string& line)
{
    if (settings.status)
        settings.status(line.c_str());
}

// Calls the program's progress function at most once per kProgressInterval; the first record and
// the final one are exempt from the wait.
void reportProgress(Attempt& attempt, CURL* curl, bool last)
{
    if (!attempt.settings->progress)
        return;
    const Clock::time_point now = Clock::now();
    if (!last && attempt.progressSent && now - attempt.lastProgress < kProgressInterval)
        return;
    DownloadProgressRecord record{};
    const long long total = attempt.expectedTotal;
    // Resumed bytes count as done: 1000 kept and 1500 received of 5000 give 50 percent. With an
    // unknown total the percentage stays 0 until the final record sets 100.
    const long long have = attempt.resumeFrom + attempt.received;
    if (last)
        record.percent = 100.0f;
    else if (total > 0)
        record.percent = static_cast<float>(std::min(100.0, 100.0 * static_cast<double>(have) / static_cast<double>(total)));
    curl_off_t speed = 0;
    curl_easy_getinfo(curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    record.speedKbs = static_cast<float>(static_cast<double>(speed) / 1024.0);
    // A very quick transfer can show a speed of 0; the final record of a file with content still
    // carries a value above 0.
    if (last && record.speedKbs <= 0.0f && have > 0)
        record.speedKbs = 0.01f;
    attempt.settings->progress(&record);
    attempt.lastProgress = now;
    attempt.progressSent = true;
}

// libcurl hands over one header line per call, without a terminating zero, hence the copy built
// from the length. Returning anything but the full length would end the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    Attempt& attempt = *static_cast<Attempt*>(user);
    const size_t length = size * count;
    const std::string line(data, length);
    if (startsWithNoCase(line, "HTTP/")) {
        // A new answer (after a redirect or a challenge) starts over.
        attempt.head = AnswerHead();
        attempt.headDone = false;
        // The number after the first space is the status: "HTTP/1.1 206 Partial Content" gives
        // 206. A line without a space leaves it at 0.
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            attempt.head.status = std::strtol(line.c_str() + space + 1, nullptr, 10);
        return length;
    }
    // Without a colon, find returns npos and adding 1 wraps to 0, so the value is then the whole
    // line. Trimming also removes the line end.
    const std::string value = trimmed(line.substr(std::min(line.size(), line.find(':') + 1)));
    if (startsWithNoCase(line, "Content-Length:")) {
        attempt.head.contentLength = std::strtoll(value.c_str(), nullptr, 10);
    } else if (startsWithNoCase(line, "Content-Range:")) {
        long long start = -1, end = -1, total = -1;
        // "bytes 1000-4999/5000" sets start 1000 and total 5000. A total given as "*" matches only
        // two numbers, so both fields stay -1 and prepareBody refuses the range.
        if (std::sscanf(value.c_str(), "bytes %lld-%lld/%lld", &start, &end, &total) == 3) {
            attempt.head.rangeStart = start;
            attempt.head.rangeTotal = total;
        }
    } else if (startsWithNoCase(line, "Transfer-Encoding:")) {
        std::string lower = value;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        attempt.head.chunked = lower.find("chunked") != std::string::npos;
    } else if (startsWithNoCase(line, "Accept-Ranges:")) {
        attempt.head.acceptRanges = startsWithNoCase(value, "bytes");
    } else if (startsWithNoCase(line, "ETag:")) {
        attempt.head.etag = value;
    } else if (startsWithNoCase(line, "Last-Modified:")) {
        attempt.head.lastModified = value;
    } else if (line == "\r\n" || line == "\n") {
        attempt.headDone = true;
    }
    return length;
}

// Decides, before the first body byte of a 2xx answer, where the body goes.
bool prepareBody(Attempt& attempt)
{
    const AnswerHead& head = attempt.head;
    if (head.status == 206) {
        // The range must begin exactly where the kept bytes end and belong to a file of the same
        // size. With 1000 of 5000 bytes kept, only start 1000 and total 5000 pass; a 206 that
        // nobody asked for fails because resumeFrom is 0.
        if (attempt.resumeFrom <= 0 || head.rangeStart != attempt.resumeFrom || head.rangeTotal != attempt.expectedTotal) {
            attempt.rangeRefused = true;
            return false;
        }
        return true;
    }
    // A full answer starts the file over.
    if (attempt.resumeFrom > 0) {
        if (::ftruncate(attempt.fd, 0) != 0 || ::lseek(attempt.fd, 0, SEEK_SET) != 0)
            return false;
        // From here on progress, limits and the completeness check count only the new body.
        attempt.resumeFrom = 0;
    }
    attempt.expectedTotal = head.contentLength;
    // A small text that announces too great a length is refused before any of it is written.
    if (attempt.limit >= 0 && head.contentLength > attempt.limit) {
        attempt.tooLong = true;
        return false;
    }
    return true;
}

// Writes the body to the ".part" file. Returning fewer bytes than were handed over makes libcurl
// end the transfer with a write error, which is how the refusals below stop it.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    Attempt& attempt = *static_cast<Attempt*>(user);
    const size_t length = size * count;
    const long status = attempt.head.status;
    if (status < 200 || status >= 300)
        return length; // bodies of redirects and error answers are not the file
    // No body bytes counted yet means this is the start of the final answer's body, the moment to
    // choose between continuing the file and starting it over.
    if (attempt.received == 0 && !attempt.writeFailed) {
        if (!prepareBody(attempt)) {
            attempt.writeFailed = true;
            return 0;
        }
    }
    // A small text has its fixed limit whether or not a length is given. Other files are bounded
    // only when the answer names no length; otherwise the length itself is checked at the end.
    const long long bound = attempt.limit >= 0                   ? attempt.limit
                            : attempt.head.contentLength < 0 ? attempt.unsizedLimit
                                                             : -1;
    // Checked before writing, so the block that would pass the bound is dropped whole. For a small
    // text, 8380000 bytes received plus a block of 16384 make 8396384, above 8388608, and the
    // transfer ends.
    if (bound >= 0 && attempt.resumeFrom + attempt.received + static_cast<long long>(length) > bound) {
        attempt.tooLong = true;
        return 0;
    }
    size_t written = 0;
    // write may take only part of the block, so the rest is offered again.
    while (written < length) {
        const ssize_t n = ::write(attempt.fd, data + written, length - written);
        if (n <= 0) {
            attempt.writeFailed = true;
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    attempt.received += static_cast<long long>(length);
    attempt.lastData = Clock::now();
    return length;
}

// Answers 1 to end the transfer. With the default time-out of 4000 ms the allowed silence is 15
// times that, 60 seconds; slow transfers survive as long as some body bytes keep coming.
int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Attempt& attempt = *static_cast<Attempt*>(user);
    const Clock::time_point now = Clock::now();
    // Silence for fifteen connection time-outs ends the transfer.
    const auto silence = std::chrono::milliseconds(15LL * attempt.settings->connectionTimeoutMs);
    if (now - attempt.lastData > silence) {
        attempt.stalled = true;
        return 1;
    }
    return 0;
}

// The file a URL names (its last path part, without query), for messages.
std::string urlFileName(const std::string& url)
{
    // The query is cut off first because it may contain slashes itself: "/studies/17.dcm?from=a/b"
    // gives "17.dcm".
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isHttpUrl(const std::string& url)
{
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

// Appending needs the file left by the attempt before and fails when it is gone. A fresh start
// removes any old file and insists on creating a new one, so neither an existing file nor a
// symbolic link of that name is written through; only the owner may read it.
int openPart(const std::string& part, bool append)
{
    if (append)
        return ::open(part.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    ::unlink(part.c_str());
    return ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// These deleters let unique_ptr free the handle and the header list of each attempt, whichever way
// the loop body is left.
struct CurlCleanup
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListCleanup
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The progress tick checks for silence, then reports to the caller.
struct TickContext
{
    Attempt* attempt;
    CURL* curl;
};

int onProgressTick(void* user, curl_off_t a, curl_off_t b, curl_off_t c, curl_off_t d)
{
    TickContext& tick = *static_cast<TickContext*>(user);
    // libcurl runs this callback on the thread that called curl_easy_perform, so the thread-local
    // pointer is the one that caller set. The int is read during later transfers too and has to
    // outlive them, or be replaced by null.
    if (t_abortFlag != nullptr && __atomic_load_n(t_abortFlag, __ATOMIC_ACQUIRE) != 0) {
        tick.attempt->aborted = true;
        return 1;
    }
    if (onTransferInfo(tick.attempt, a, b, c, d) != 0)
        return 1;
    // Before the first body bytes there is nothing to show, so connecting and redirects produce no
    // progress records.
    if (tick.attempt->received > 0)
        reportProgress(*tick.attempt, tick.curl, false);
    return 0;
}
} // namespace

void initializeTransfers()
{
    // curl_global_init has to run before any handle is made. downloadFile calls this as well, so
    // an earlier call by the program is optional, and call_once makes repeated or simultaneous
    // calls harmless.
    std::call_once(g_curlInitialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setStatusCallback(DownloadStatusFunc callback)
{
    std::lock_guard lock(g_settingsLock);
    g_settings.status = callback;
}

void setProgressCallback(DownloadProgressFunc callback)
{
    std::lock_guard lock(g_settingsLock);
    g_settings.progress = callback;
}

void setProxy(const std::string& host, int port, const std::string& user, const std::string& password)
{
    std::lock_guard lock(g_settingsLock);
    g_settings.proxyHost = host;
    // An empty host switches the proxy off and also drops port and credentials, so none of the old
    // ones remain for a later proxy.
    g_settings.proxyPort = host.empty() ? 0 : port;
    g_settings.proxyUser = host.empty() ? std::string() : user;
    g_settings.proxyPassword = host.empty() ? std::string() : password;
}

void setConnectionTimeout(int milliseconds)
{
    std::lock_guard lock(g_settingsLock);
    // Zero or a negative value brings back the default of 4000 ms. The silence limit is derived
    // from this number, so it changes along with it.
    g_settings.connectionTimeoutMs = milliseconds > 0 ? milliseconds : 4000;
}

void setRetryCount(int count)
{
    std::lock_guard lock(g_settingsLock);
    // A negative count becomes 0, which still leaves the first attempt.
    g_settings.retryCount = std::max(0, count);
}

void setAbortFlag(const int* flag)
{
    t_abortFlag = flag;
}

void setFileSizeLimit(long long bytes)
{
    std::lock_guard lock(g_settingsLock);
    g_settings.fileLimit = bytes > 0 ? bytes : DownloadFileLimit;
}

void setAuthentication(const std::string& user, const std::string& password)
{
    std::lock_guard lock(g_settingsLock);
    g_settings.user = user;
    g_settings.password = password;
}

// Returns true only after the finished file has been renamed to its path. Failures are told
// through the status callback, and the ".part" file is removed once the attempts are used up or
// given up.
bool downloadFile(const std::string& url, const std::string& path, int flag)
{
    initializeTransfers();
    TransferSettings settings;
    {
        std::lock_guard lock(g_settingsLock);
        // The copy keeps one transfer on the same settings throughout, whatever other threads set
        // meanwhile. It also lets the callbacks run without the lock, so they may call the setters
        // themselves.
        settings = g_settings;
    }
    report(settings, url);
    // libcurl would guess a scheme (and a host) for anything else.
    if (!isHttpUrl(url)) {
        report(settings, "Download fehlgeschlagen: keine http- oder https-Adresse");
        return false;
    }
    const std::string part = path + ".part";
    // Retries come on top of the first attempt: a count of 2 allows three attempts. A delete
    // request is sent once.
    const int retries = flag == DownloadDeleteRequest ? 0 : settings.retryCount;

    // These three carry over from one attempt to the next and change together: where to continue,
    // the size the file must still have, and the ETag or date that identifies its version.
    long long resumeFrom = 0;
    long long resumeTotal = -1;
    std::string resumeValidator;
    std::string failure;
    for (int attemptNumber = 0; attemptNumber <= retries; ++attemptNumber) {
        if (attemptNumber > 0)
            report(settings, "Neuer Versuch " + std::to_string(attemptNumber) + " von " + std::to_string(retries));
        Attempt attempt;
        attempt.settings = &settings;
        attempt.resumeFrom = resumeFrom;
        attempt.expectedTotal = resumeTotal;
        attempt.limit = flag == DownloadSmallText ? DownloadSmallTextLimit : -1;
        attempt.unsizedLimit = settings.fileLimit;
        attempt.fd = openPart(part, resumeFrom > 0);
        if (attempt.fd < 0) {
            failure = std::string("Datei ") + part + ": " + std::strerror(errno);
            break;
        }
        // Each attempt gets a new handle, so no range or header of an earlier attempt can slip
        // into one that starts over.
        std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
        std::unique_ptr<curl_slist, ListCleanup> headers;
        CURL* handle = curl.get();
        TickContext tick{&attempt, handle};
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        applyTransferRules(handle, settings.connectionTimeoutMs, true);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &attempt);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &attempt);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgressTick);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &tick);
        if (!settings.proxyHost.empty()) {
            const std::string proxy = "http://" + settings.proxyHost + ":" + std::to_string(settings.proxyPort);
            curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
            curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
            if (!settings.proxyUser.empty()) {
                curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, settings.proxyUser.c_str());
                curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str());
                curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
            }
        }
        if (!settings.user.empty() || !settings.password.empty()) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, settings.user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.password.c_str());
            // Several methods: libcurl waits for the challenge before it
            // offers anything, and never sends them to another host.
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
            curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
        }
        const std::string range = std::to_string(resumeFrom) + "-";
        if (resumeFrom > 0) {
            curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
            // If-Range asks for the rest only if the file is still the same version. Otherwise the
            // server sends the whole file with 200, and prepareBody starts over instead of joining
            // two versions.
            headers.reset(curl_slist_append(nullptr, ("If-Range: " + resumeValidator).c_str()));
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        }
        // Set before connecting, so the silence limit covers that phase too. Left unset, the time
        // would be measured from the clock's epoch and the first tick could end the transfer.
        attempt.lastData = Clock::now();
        const CURLcode code = curl_easy_perform(handle);
        // A full answer without a body still replaces what a resumed
        // attempt had kept.
        const long finalStatus = attempt.head.status;
        // A 206 is left out because there the kept bytes are the wanted beginning of the file.
        if (finalStatus >= 200 && finalStatus < 300 && finalStatus != 206 && attempt.resumeFrom > 0 && attempt.received == 0) {
            if (::ftruncate(attempt.fd, 0) == 0)
                attempt.resumeFrom = 0;
        }
        ::close(attempt.fd);

        const long status = attempt.head.status;
        bool complete = false;
        bool retryable = true;
        // The flags are asked before the libcurl code: a callback that ended the transfer leaves
        // only a general error there, while the flag knows the reason.
        if (attempt.aborted) {
            failure = "abgebrochen";
            retryable = false;
        } else if (attempt.tooLong && attempt.limit < 0) {
            // Another attempt would only bring the same endless answer.
            failure = urlFileName(url) + " nach " + std::to_string(settings.fileLimit) +
                      " Bytes abgebrochen (Antwort ohne Längenangabe)";
            retryable = false;
        } else if (attempt.tooLong) {
            failure = "Antwort länger als " + std::to_string(DownloadSmallTextLimit) + " Bytes";
            retryable = false;
        } else if (attempt.stalled) {
            failure = "keine Daten seit " + std::to_string(15LL * settings.connectionTimeoutMs / 1000) + " s";
        } else if (attempt.rangeRefused) {
            failure = "HTTP 206 passt nicht zur Datei";
        } else if (code != CURLE_OK) {
            failure = TransferErrorText(code);
        } else if (status < 200 || status >= 300) {
            failure = "HTTP " + std::to_string(status);
            // A server error such as 503 may pass and is tried again; a 404 would only come back
            // the same.
            retryable = status >= 500;
        } else if (status == 206) {
            // Kept and new bytes together must make up the whole file: 1000 kept plus 4000
            // received for a total of 5000.
            complete = attempt.head.rangeTotal >= 0 && attempt.resumeFrom + attempt.received == attempt.head.rangeTotal;
            if (!complete)
                failure = "unvollständige Antwort";
        } else if (attempt.head.contentLength >= 0) {
            complete = attempt.received == attempt.head.contentLength;
            if (!complete)
                failure = "unvollständige Antwort";
        } else if (attempt.head.chunked) {
            complete = true; // libcurl fails a chunked body without its last chunk
        } else {
            // With neither a length nor chunks there is nothing to check the end against, so the
            // answer is not accepted as complete; it stays retryable.
            failure = "Antwort ohne Längenangabe";
        }
        if (complete) {
            // Both names lie in the same folder, so the rename replaces the target in one step and
            // a reader of the path does not meet a half-written file.
            if (::rename(part.c_str(), path.c_str()) != 0) {
                failure = std::string("Datei ") + path + ": " + std::strerror(errno);
                ::unlink(part.c_str());
                report(settings, "Download fehlgeschlagen: " + failure);
                return false;
            }
            reportProgress(attempt, handle, true);
            struct stat info{};
            const long long bytes = ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
            report(settings, "Download beendet: " + std::to_string(bytes) + " Bytes");
            return true;
        }
        if (!retryable)
            break;
        // What this attempt left may be continued when the answer allows it.
        const long long have = attempt.resumeFrom + attempt.received;
        // An unknown length leaves expectedTotal at -1, so such an answer starts over, as does an
        // attempt that brought no body bytes. Resuming also needs byte ranges offered and an ETag
        // or date to name the version.
        const bool canResume = !attempt.rangeRefused && attempt.received > 0 && attempt.head.acceptRanges
                               && (status == 200 || status == 206)
                               && (!attempt.head.etag.empty() || !attempt.head.lastModified.empty())
                               && attempt.expectedTotal > have;
        if (canResume) {
            // After a 206 the validator of the first full answer is kept, since the bytes on disk
            // began with that version.
            if (status == 200)
                resumeValidator = !attempt.head.etag.empty() ? attempt.head.etag : attempt.head.lastModified;
            // If a 200 for 5000 bytes broke off after 1000, the next attempt asks for "1000-"; if
            // that one brings 1500 more, the one after asks for "2500-".
            resumeFrom = have;
            resumeTotal = attempt.expectedTotal;
        } else {
            resumeFrom = 0;
            resumeTotal = -1;
            resumeValidator.clear();
        }
    }
    ::unlink(part.c_str());
    report(settings, "Download fehlgeschlagen: " + failure);
    return false;
}

} // namespace qvdownload
