/*
 * Keeps the cloud account and the per-address upload marks in two INI files, and turns addresses
 * into link texts, opened links and activation documents. The account functions change the file
 * and the globals together, so that the running session and the next start agree. The upload marks
 * have no copy in memory: each call opens the file anew under one shared lock. An Exception while
 * storing is logged and goes no further, so callers get no sign of it.
 */
#include "OndrelState.h"

#include "ExternalProgramStart.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "VclException.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

TQVString OndrelCurrentEmail;
TQVString OndrelCurrentPuk;

std::function<int64_t(const std::vector<std::string>& argv)> OndrelOpenCall = StartExternalProgram;

namespace {

// Bounds the search for a free name in WriteOndrelDocument: the last name tried ends in
// "-999.pdf".
constexpr int32_t MaxOndrelDocumentNumber = 999;

// Serialises every read and write of ondrel.ini between the upload thread
// and the GUI thread.
std::mutex& UploadStateLock()
{
    // Built on the first call, which C++ makes safe between threads, so the lock is ready
    // whichever thread comes first.
    static std::mutex lock;
    return lock;
}

TQVString UploadStateFile()
{
    return GetConfigDir() + "ondrel.ini";
}

TQVString MainSettingsFile()
{
    return GetConfigDir() + "zuvor.ini";
}

} // namespace

void LoadOndrelAccount()
{
    OndrelCurrentEmail.clear();
    OndrelCurrentPuk.clear();
    const TIniFile ini(MainSettingsFile());
    OndrelCurrentEmail = ini.ReadString("Ondrel", "OndrelEmail", "");
    // The address itself is the key in [PUK]; without one there is nothing to look up and the PUK
    // stays empty.
    if (!OndrelCurrentEmail.empty())
        OndrelCurrentPuk = ini.ReadString("PUK", OndrelCurrentEmail, "");
}

// Stores the PUK under its address, so the entries of other addresses stay in the file and are
// found again when one of them becomes current. An empty address or PUK writes no [PUK] entry and
// leaves a stored one as it is.
void SaveOndrelAccount(const TQVString& email, const TQVString& puk)
{
    try {
        TIniFile ini(MainSettingsFile());
        ini.WriteString("Ondrel", "OndrelEmail", email);
        if (!email.empty() && !puk.empty())
            ini.WriteString("PUK", email, puk);
    } catch (const Exception& error) {
        QV_LOG(QV_LOG_ERROR, "Cloud account not stored for " << email << ": " << error.Message);
    }
    // Set after a failed write too: the session goes on with the new account, and only a later
    // LoadOndrelAccount falls back to what the file holds.
    OndrelCurrentEmail = email;
    OndrelCurrentPuk = puk;
}

void SaveOndrelHide(bool hide)
{
    try {
        TIniFile(MainSettingsFile()).WriteInteger("Ondrel", "Hide", hide ? 1 : 0);
    } catch (const Exception& error) {
        QV_LOG(QV_LOG_ERROR, "Cloud window hide flag not stored: " << error.Message);
    }
    OndrelHide = hide;
}

// The address is the section and the file name the key, so a file can be marked for one address
// and still be due for another. A missing entry reads as 0, not uploaded.
bool IsOndrelUploaded(const TQVString& file, const TQVString& email)
{
    std::lock_guard hold(UploadStateLock());
    return TIniFile(UploadStateFile()).ReadInteger(email, file, 0) != 0;
}

void MarkOndrelUploaded(const TQVString& file, const TQVString& email)
{
    std::lock_guard hold(UploadStateLock());
    try {
        // The temporary ends with this statement, before the lock taken above is released. An
        // object declared ahead of the lock would outlive it and could touch the file unguarded.
        TIniFile(UploadStateFile()).WriteInteger(email, file, 1);
    } catch (const Exception& error) {
        QV_LOG(QV_LOG_ERROR, "Upload of " << file << " not marked for " << email << ": " << error.Message);
    }
}

// Afterwards every file counts as not uploaded for this address; the marks of other addresses
// stay.
void ClearOndrelUploadState(const TQVString& email)
{
    std::lock_guard hold(UploadStateLock());
    try {
        TIniFile(UploadStateFile()).EraseSection(email);
    } catch (const Exception& error) {
        QV_LOG(QV_LOG_ERROR, "Upload marks of " << email << " not erased: " << error.Message);
    }
}

TQVString UrlUpToDomain(const TQVString& url)
{
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == TQVString::npos ? 0 : scheme + 3;
    // The search starts behind "://", whose own slashes would otherwise end the host at once. With
    // no path, npos is brought down to the text's length.
    const size_t authorityEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    // Searching backwards from the end of the authority leaves an "@" in the path or query unseen;
    // one found before hostStart does not count either.
    const size_t at = url.rfind('@', authorityEnd);
    const size_t hostFrom = at != TQVString::npos && at >= hostStart ? at + 1 : hostStart;
    // Starting behind the user part keeps the colon between user and password from being taken for
    // the port's.
    const size_t hostEnd = std::min(url.find(':', hostFrom), authorityEnd);
    const TQVString domain = ".de";
    // The strict comparison leaves a bare ".de" unshortened and keeps the unsigned subtraction in
    // compare from wrapping on a short host.
    if (hostEnd - hostFrom > domain.size() && url.compare(hostEnd - domain.size(), domain.size(), domain) == 0)
        return url.substr(0, hostEnd);
    return url;
}

bool OpenOndrelLink(const TQVString& url)
{
    // Stays empty without "://", which the check below then refuses. Lower-casing lets "HTTPS"
    // pass as well.
    TQVString scheme;
    const size_t colon = url.find("://");
    if (colon != TQVString::npos)
        for (size_t i = 0; i < colon; ++i)
            scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    if (scheme != "http" && scheme != "https") {
        QV_LOG(QV_LOG_WARN, "Cloud link not opened, not an http or https address: " << url);
        return false;
    }
    // The address is an argument of its own and by now begins with http, so xdg-open cannot take
    // it for an option. A result of 0 or less means the opener was not started.
    if (OndrelOpenCall({"xdg-open", url}) <= 0) {
        QV_LOG(QV_LOG_ERROR, "Cloud link not opened, xdg-open did not start: " << url);
        return false;
    }
    return true;
}

TQVString OndrelDocumentName(const TQVString& email)
{
    TQVString name = "Ondrel_";
    for (const char c : email) {
        const auto u = static_cast<unsigned char>(c);
        const bool kept = (u < 0x80 && std::isalnum(u)) || c == '@' || c == '.' || c == '_' || c == '+' || c == '-';
        name += kept ? c : '_';
    }
    return name + ".pdf";
}

TQVString WriteOndrelDocument(const TQVString& folder, const TQVString& email, const TQVString& puk,
                              const QDateTime& when)
{
    const TQVString name = OndrelDocumentName(email);
    // Drops the four characters of ".pdf" so that a number can stand before the extension.
    const TQVString base = folder + (folder.empty() || folder.back() == '/' ? "" : "/") +
                           name.substr(0, name.size() - 4);
    TQVString path;
    for (int32_t number = 1; number <= MaxOndrelDocumentNumber && path.empty(); ++number) {
        const TQVString candidate = base + (number == 1 ? TQVString() : "-" + std::to_string(number)) + ".pdf";
        // O_EXCL makes the test for a free name and its creation one step, so two writers cannot
        // get the same name; an existing symbolic link counts as taken too.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
        } else if (errno != EEXIST) {
            // Errors other than EEXIST, such as a missing folder, are not cured by another number,
            // so the search ends here.
            QV_LOG(QV_LOG_ERROR, "Cannot create the activation document " << candidate);
            return {};
        }
    }
    if (path.empty()) {
        QV_LOG(QV_LOG_ERROR, "No free name for the activation document " << base << ".pdf");
        return {};
    }
    // The writer opens the reserved file again by its name; as the file already exists, it keeps
    // the mode 0600 given above.
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Set before painting begins, because the font height and the coordinates below are counted in
    // these dots: 300 of them are one inch.
    writer.setResolution(300);
    writer.setTitle("OndrelSpace");
    QPainter painter;
    if (!painter.begin(&writer)) {
        QV_LOG(QV_LOG_ERROR, "Cannot write the activation document " << path);
        return {};
    }
    QFont font("DejaVu Sans");
    font.setPointSize(14);
    painter.setFont(font);
    const int line = painter.fontMetrics().height() * 2;
    // Baseline of the first line; each further one lies two font heights lower.
    int y = 300;
    const QString lines[] = {
        QStringLiteral("OndrelSpace"),
        QStringLiteral("Email Adresse: ") + QString::fromStdString(email),
        QStringLiteral("Aktivierungscode: ") + QString::fromStdString(puk),
        when.toString(QStringLiteral("dd.MM.yyyy hh:mm:00")),
    };
    for (const QString& text : lines) {
        painter.drawText(300, y, text);
        y += line;
    }
    // Completes the PDF, so the file is whole before its path is handed out.
    painter.end();
    QV_LOG(QV_LOG_INFO, "Activation document written: " << path);
    return path;
}
