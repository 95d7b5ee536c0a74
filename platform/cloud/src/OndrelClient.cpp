/*
 * Turns library calls into HTTP requests and plain-text answers into 64-bit results, with -1 for a
 * failure. initialize has to succeed before the other requests: it checks the address, asks for
 * "/hello" and only then marks the shared settings ready. Requests work on a copy of the settings
 * taken under the lock, so a slow transfer blocks no other call and a callback may call the client
 * again without a deadlock. A failure is reported where it is found, and the callers above it just
 * pass on -1.
 */
#include "OndrelClient.h"

#include "DownloadTransfer.h"
#include "HttpExchange.h"
#include "OndrelAddress.h"
#include "OndrelAnswer.h"
#include "OndrelPuk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ondrel {
namespace {

// Cannot be confused with a number from the service, because readAnswerNumber refuses a minus
// sign.
constexpr int64_t kFailed = -1;
constexpr std::size_t kShownAnswer = 200;

const char* const kNotInitialised = "initializeOndrel ist nicht gelungen, nichts gesendet";
const char* const kSummaryAddress =
    "Die Adresse des Cloud-Dienstes ist nicht erlaubt: Daten gehen nur verschl\u00fcsselt oder an diesen Rechner.";
const char* const kSummaryConnect = "Die Verbindung zum Cloud-Dienst konnte nicht hergestellt werden.";
const char* const kSummaryFind = "Das Konto konnte beim Cloud-Dienst nicht gesucht werden.";
const char* const kSummaryActivated = "Der Aktivierungsstand des Kontos konnte nicht abgefragt werden.";
const char* const kSummaryPuk = "Der Aktivierungscode f\u00fcr das neue Konto konnte nicht erzeugt werden.";
const char* const kSummaryCreate = "Das Patientenkonto konnte beim Cloud-Dienst nicht angelegt werden.";
const char* const kSummaryFindMapping = "Die Zuordnung konnte beim Cloud-Dienst nicht gesucht werden.";
const char* const kSummaryCreateMapping = "Die Zuordnung konnte beim Cloud-Dienst nicht angelegt werden.";
const char* const kSummaryUpload = "Die Datei konnte nicht in die Cloud \u00fcbertragen werden.";

// Cuts the answer to 200 bytes for an error text, so that a long HTML page does not flood it, and
// then drops line ends and spaces at the end.
std::string shownAnswer(const std::string& body)
{
    std::string text = body.substr(0, kShownAnswer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Constructing a std::string from a null pointer is undefined, so null from the C interface
// becomes an empty text.
std::string textOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

// Returns a copy, so the caller keeps one consistent set of settings and callbacks even if another
// thread changes them during its request.
OndrelClient::Service OndrelClient::snapshot()
{
    std::lock_guard lock(m_lock);
    return m_service;
}

// Must be called without m_lock held, since the callback may enter the client again. The text
// lives only until the callback returns, so a receiver that wants to keep it has to copy it.
void OndrelClient::fail(const Service& service, const std::string& summary, const std::string& details)
{
    if (!service.error)
        return;
    const std::string text = summary + " Complete error: " + details;
    service.error(text.c_str());
}

// Sends with the settings passed in, not with m_service, which lets initialize try new ones before
// they are stored. An empty result means that fail has already run, so callers must not report it
// a second time.
std::optional<std::string> OndrelClient::request(const Service& service, const std::string& summary, bool post,
                                                 const std::string& pathAndQuery, const std::string& bodyFile)
{
    qvdownload::HttpExchangeRequest exchange;
    exchange.url = service.url + pathAndQuery;
    exchange.user = service.user;
    exchange.password = service.password;
    exchange.post = post;
    exchange.bodyFile = bodyFile;
    // Hands the address rule on to the exchange, so that it can also be applied to addresses other
    // than the first, such as redirect targets.
    exchange.allowAddress = isAllowedCloudAddress;
    // Progress is reported only for requests that send a file; the short queries leave it unset.
    if (!bodyFile.empty() && service.progress) {
        const OndrelProgressFunc progress = service.progress;
        exchange.progress = [progress](int share) { progress(share); };
    }
    const qvdownload::HttpExchangeAnswer answer = qvdownload::exchangeHttp(exchange);
    if (!answer.answered) {
        fail(service, summary, answer.error);
        return std::nullopt;
    }
    // A redirect that was not followed also ends here, for example as "HTTP 302". With a body the
    // details read like "HTTP 503 Wartung", without one just "HTTP 503".
    if (answer.status < 200 || answer.status >= 300) {
        const std::string shown = shownAnswer(answer.body);
        fail(service, summary, "HTTP " + std::to_string(answer.status) + (shown.empty() ? "" : " " + shown));
        return std::nullopt;
    }
    return answer.body;
}

// The common path of the calls that return an id or a state. The answer "42" gives 42, and "0" is
// a valid result and not a failure; "12abc" is reported and gives -1.
int64_t OndrelClient::requestNumber(const std::string& summary, bool post, const std::string& pathAndQuery)
{
    const Service service = snapshot();
    if (!service.ready) {
        fail(service, summary, kNotInitialised);
        return kFailed;
    }
    const std::optional<std::string> body = request(service, summary, post, pathAndQuery);
    if (!body)
        return kFailed;
    const std::optional<int64_t> number = readAnswerNumber(*body);
    if (!number) {
        fail(service, summary, "unerwartete Antwort \"" + shownAnswer(*body) + "\"");
        return kFailed;
    }
    return *number;
}

int64_t OndrelClient::initializeQt()
{
    qvdownload::initializeTransfers();
    return 0;
}

int64_t OndrelClient::setCallbacks(OndrelProgressFunc progress, OndrelErrorFunc error)
{
    std::lock_guard lock(m_lock);
    m_service.progress = progress;
    m_service.error = error;
    return 0;
}

int64_t OndrelClient::initialize(const char* url, const char* user, const char* password, const char* product,
                                 bool multipleStudies, bool uploadDicom, int jpegQuality, int imageSize)
{
    Service service = snapshot();
    // Readiness is withdrawn before anything is tried. If this attempt fails, later requests are
    // refused instead of going on with the settings of an earlier success.
    service.ready = false;
    {
        std::lock_guard lock(m_lock);
        m_service.ready = false;
    }
    std::string address = textOf(url);
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    // Checked before anything is looked up or sent.
    if (!isAllowedCloudAddress(address)) {
        fail(service, kSummaryAddress, "nur https, oder http an 127.0.0.0/8, ::1 oder localhost");
        return kFailed;
    }
    service.url = address;
    service.user = textOf(user);
    service.password = textOf(password);
    // Uses the local copy with the new address and credentials; the shared settings still hold the
    // old ones and are not ready. The lock is free during this request.
    const std::optional<std::string> body = request(service, kSummaryConnect, false, "/hello");
    if (!body)
        return kFailed;
    if (!readAnswerOk(*body)) {
        fail(service, kSummaryConnect, "unerwartete Antwort \"" + shownAnswer(*body) + "\"");
        return kFailed;
    }
    // The fields are stored one by one, not by assigning the whole copy. That would overwrite
    // callbacks or a creator set by another thread while "/hello" was running. ready goes last,
    // under the same lock.
    std::lock_guard lock(m_lock);
    m_service.url = service.url;
    m_service.user = service.user;
    m_service.password = service.password;
    m_service.product = textOf(product);
    m_service.multipleStudies = multipleStudies;
    m_service.uploadDicom = uploadDicom;
    m_service.jpegQuality = jpegQuality;
    m_service.imageSize = imageSize;
    m_service.ready = true;
    return 0;
}

int64_t OndrelClient::findAccount(const char* nameOrEmail)
{
    return requestNumber(kSummaryFind, false, "/account?name=" + qvdownload::encodeQueryValue(textOf(nameOrEmail)));
}

int64_t OndrelClient::setCreatorAccount(int64_t account)
{
    std::lock_guard lock(m_lock);
    // Kept across initialize, which does not touch this field, so it may be set before or after
    // it.
    m_service.creator = account;
    return 0;
}

int64_t OndrelClient::accountActivated(const char* email)
{
    return requestNumber(kSummaryActivated, false,
                         "/activated?email=" + qvdownload::encodeQueryValue(textOf(email)));
}

int64_t OndrelClient::generatePuk(int length, char* buffer)
{
    // Works without initialize, since nothing is sent; only the callbacks are needed for a
    // failure.
    if (generatePukCode(length, buffer))
        return 0;
    const Service service = snapshot();
    // Finds out which reason applied, in this order: a length outside 1 to 9, a missing buffer,
    // and otherwise the random source.
    if (length < 1 || length >= kPukBufferSize)
        fail(service, kSummaryPuk, "L\u00e4nge " + std::to_string(length) + " statt 1 bis " + std::to_string(kPukBufferSize - 1));
    else
        fail(service, kSummaryPuk, buffer ? std::string("keine Zufallszahlen: ") + std::strerror(errno) : "kein Puffer");
    return kFailed;
}

int64_t OndrelClient::createPatientAccount(const char* email, const char* puk)
{
    // The creator goes into the query, so it is read before requestNumber takes its own copy of
    // the settings. Without an earlier setCreatorAccount the request carries creator=0.
    int64_t creator = 0;
    {
        std::lock_guard lock(m_lock);
        creator = m_service.creator;
    }
    return requestNumber(kSummaryCreate, true,
                         "/account?email=" + qvdownload::encodeQueryValue(textOf(email)) +
                             "&puk=" + qvdownload::encodeQueryValue(textOf(puk)) +
                             "&creator=" + std::to_string(creator));
}

int64_t OndrelClient::getMappingId(const char* key)
{
    return requestNumber(kSummaryFindMapping, false, "/mapping?key=" + qvdownload::encodeQueryValue(textOf(key)));
}

int64_t OndrelClient::createMapping(const char* key, int64_t account)
{
    return requestNumber(kSummaryCreateMapping, true,
                         "/mapping?key=" + qvdownload::encodeQueryValue(textOf(key)) +
                             "&account=" + std::to_string(account));
}

int64_t OndrelClient::processFile(const char* file, int64_t account, int64_t mapping)
{
    const Service service = snapshot();
    if (!service.ready) {
        fail(service, kSummaryUpload, kNotInitialised);
        return kFailed;
    }
    const std::string path = textOf(file);
    // A file that is not there fails before any request.
    struct stat info{};
    if (path.empty()) {
        fail(service, kSummaryUpload, "kein Dateiname");
        return kFailed;
    }
    if (::stat(path.c_str(), &info) != 0) {
        fail(service, kSummaryUpload, path + ": " + std::strerror(errno));
        return kFailed;
    }
    // stat follows symbolic links, so a link to a regular file is accepted, while a folder or a
    // device is refused.
    if (!S_ISREG(info.st_mode)) {
        fail(service, kSummaryUpload, path + ": keine Datei");
        return kFailed;
    }
    // The body is the file itself, so ids and image settings travel in the query, flags as 1 or 0:
    // "/file?account=1&mapping=2&name=...".
    const std::string query = "/file?account=" + std::to_string(account) + "&mapping=" + std::to_string(mapping) +
                              "&name=" + qvdownload::encodeQueryValue(path) +
                              "&dicom=" + (service.uploadDicom ? "1" : "0") +
                              "&quality=" + std::to_string(service.jpegQuality) +
                              "&size=" + std::to_string(service.imageSize) +
                              "&multiple=" + (service.multipleStudies ? "1" : "0");
    const std::optional<std::string> body = request(service, kSummaryUpload, true, query, path);
    if (!body)
        return kFailed;
    // The number is checked only for its form and then dropped: the answer "7" makes the call
    // return 0, not 7.
    if (!readAnswerNumber(*body)) {
        fail(service, kSummaryUpload, "unerwartete Antwort \"" + shownAnswer(*body) + "\"");
        return kFailed;
    }
    return 0;
}

} // namespace ondrel
