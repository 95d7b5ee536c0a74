#include "TDcmDownLoadThread.h"

#include "FormatFloat.h"
#include "HubMessages.h"
#include "QVSpawn.h"
#include "SettingsGlobals.h"
#include "TRegistry.h"

#include <QLocale>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>

namespace {

// The library's entry points, shared by every instance; each constructor
// writes the same values again. The library is never unloaded.
struct DownloadLibraryEntries
{
    DownloadFileEntry DownloadFile = nullptr;
    SetStatusCallBackEntry SetStatusCallBack = nullptr;
    SetProcCallBackEntry SetProcCallBack = nullptr;
    SetProxyEntry SetProxy = nullptr;
    SetConnectionTimeoutEntry SetConnectionTimeout = nullptr;
    SetRetryCountEntry SetRetryCount = nullptr;
    InitializeQTEntry initializeQT = nullptr;
    SetAuthenticationEntry SetAuthentication = nullptr;
};

DownloadLibraryEntries g_downloadEntries;

// The number format of the progress texts, taken when the first instance is
// built: the callbacks run on the transferring thread.
std::optional<QLocale>& downloadLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

std::mutex& downloadLocaleLock()
{
    static std::mutex lock;
    return lock;
}

TQVString formatDownloadNumber(double value)
{
    std::lock_guard lock(downloadLocaleLock());
    if (downloadLocale())
        return FormatFloat("###,##0.00", value, *downloadLocale());
    return FormatFloat("###,##0.00", value);
}

const char* const InternetSettingsKey = "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INTERNET SETTINGS";

bool downloadedFileExists(const TQVString& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

void deleteFileIfExists(const TQVString& path)
{
    if (downloadedFileExists(path))
        ::unlink(path.c_str());
}

// Where the Internet settings have no key, the proxy variable of the
// environment answers.
TQVString environmentProxy()
{
    const char* value = std::getenv("http_proxy");
    if (value == nullptr || *value == '\0')
        value = std::getenv("HTTP_PROXY");
    return value ? TQVString(value) : TQVString();
}

TQVString percentDecoded(const std::string& text)
{
    TQVString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The proxy variable's parts: 1 host, 2 port, 3 user, 4 password.
TQVString environmentProxyPart(int selector)
{
    std::string value = environmentProxy();
    const std::size_t scheme = value.find("://");
    if (scheme != std::string::npos)
        value = value.substr(scheme + 3);
    value = value.substr(0, value.find('/'));
    std::string user, password;
    const std::size_t at = value.rfind('@');
    if (at != std::string::npos) {
        const std::string info = value.substr(0, at);
        value = value.substr(at + 1);
        const std::size_t colon = info.find(':');
        user = info.substr(0, colon);
        if (colon != std::string::npos)
            password = info.substr(colon + 1);
    }
    const std::size_t colon = value.rfind(':');
    switch (selector) {
    case 1:
        return TQVString(value.substr(0, colon));
    case 2:
        return colon == std::string::npos ? TQVString() : TQVString(value.substr(colon + 1));
    case 3:
        return percentDecoded(user);
    case 4:
        return percentDecoded(password);
    default:
        return TQVString();
    }
}

bool internetSettingsKeyExists()
{
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        return registry.KeyExists(InternetSettingsKey);
    } catch (...) {
        return false;
    }
}

bool containsSchemeWord(const TQVString& value)
{
    TQVString lower;
    for (char c : value)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"ftp", "gop", "htt", "soc"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

TDcmDownLoadThread::TDcmDownLoadThread(bool createSuspended)
    : m_createSuspended(createSuspended)
{
    {
        std::lock_guard lock(downloadLocaleLock());
        if (!downloadLocale())
            downloadLocale() = QLocale();
    }
    const std::string file = LibraryFile ? std::string(LibraryFile()) : ProgramFolder() + "/libqv_download.so";
    DownloadLibraryEntries& e = g_downloadEntries;
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        e = DownloadLibraryEntries();
        return;
    }
    e.DownloadFile = reinterpret_cast<DownloadFileEntry>(::dlsym(library, "DownloadFile"));
    e.SetStatusCallBack = reinterpret_cast<SetStatusCallBackEntry>(::dlsym(library, "SetStatusCallBack"));
    e.SetProcCallBack = reinterpret_cast<SetProcCallBackEntry>(::dlsym(library, "SetProcCallBack"));
    e.SetProxy = reinterpret_cast<SetProxyEntry>(::dlsym(library, "SetProxy"));
    e.SetConnectionTimeout = reinterpret_cast<SetConnectionTimeoutEntry>(::dlsym(library, "SetConnectionTimeout"));
    e.SetRetryCount = reinterpret_cast<SetRetryCountEntry>(::dlsym(library, "SetRetryCount"));
    e.initializeQT = reinterpret_cast<InitializeQTEntry>(::dlsym(library, "initializeQT"));
    e.SetAuthentication = reinterpret_cast<SetAuthenticationEntry>(::dlsym(library, "SetAuthentication"));
    if (e.initializeQT)
        e.initializeQT(0, nullptr);
    if (e.SetStatusCallBack)
        e.SetStatusCallBack(DownloadStatusCallback);
    if (e.SetProcCallBack)
        e.SetProcCallBack(DownloadProgressCallback);
}

bool TDcmDownLoadThread::LibraryLoaded()
{
    return g_downloadEntries.DownloadFile != nullptr;
}

void TDcmDownLoadThread::Configure(const TQVString& baseFolder)
{
    {
        std::lock_guard lock(m_settingsLock);
        if (UseIEProxy) {
            if (IsIEProxyEnabled()) {
                UseProxyServer = ReadIEProxySetting(1);
                const TQVString port = ReadIEProxySetting(2);
                char* end = nullptr;
                const long number = std::strtol(port.c_str(), &end, 10);
                UseProxyPort = (!port.empty() && end && *end == '\0') ? static_cast<int32_t>(number) : 0;
                UseProxyUser = ReadIEProxySetting(3);
                UseProxyPass = ReadIEProxySetting(4);
            } else {
                UseProxyServer.clear();
                UseProxyPort = 0;
                UseProxyUser.clear();
                UseProxyPass.clear();
            }
        }
        const DownloadLibraryEntries& e = g_downloadEntries;
        if (e.SetProxy) {
            if (!UseProxyServer.empty())
                e.SetProxy(0, UseProxyServer.c_str(), UseProxyPort, UseProxyUser.c_str(), UseProxyPass.c_str());
            else
                e.SetProxy(0, "", 0, "", "");
        }
        if (e.SetConnectionTimeout)
            e.SetConnectionTimeout(ConnectionTimeout);
        if (e.SetRetryCount)
            e.SetRetryCount(RetryCount);
    }
    std::lock_guard lock(m_folderLock);
    m_baseFolder = baseFolder;
}

bool TDcmDownLoadThread::IsIEProxyEnabled()
{
    if (!internetSettingsKeyExists())
        return !environmentProxy().empty();
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(InternetSettingsKey))
            return false;
        return registry.ReadInteger("PROXYENABLE") != 0;
    } catch (...) {
        return false;
    }
}

TQVString TDcmDownLoadThread::ReadIEProxySetting(int selector)
{
    if (!internetSettingsKeyExists())
        return environmentProxyPart(selector);
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (!registry.OpenKeyReadOnly(InternetSettingsKey))
            return TQVString();
        const TQVString value = registry.ReadString("PROXYSERVER");
        if (value.empty())
            return TQVString();
        TQVString host, port;
        SplitProxyServer(value, host, port);
        const TQVString password = registry.ReadString("PROXYPASS");
        const TQVString user = registry.ReadString("PROXYUSER");
        registry.CloseKey();
        switch (selector) {
        case 1:
            return host;
        case 2:
            return port;
        case 3:
            return user;
        case 4:
            return password;
        default:
            return TQVString();
        }
    } catch (...) {
        return TQVString();
    }
}

void TDcmDownLoadThread::SplitProxyServer(const TQVString& value, TQVString& host, TQVString& port)
{
    if (containsSchemeWord(value)) {
        const TQVString list = value + ";";
        for (const char* scheme : {"http", "https", "socks"}) {
            TQVString h, p;
            FindSchemeProxy(list, scheme, h, p);
            if (!h.empty() && !p.empty()) {
                host = h;
                port = p;
                return;
            }
        }
        return;
    }
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos)
        return;
    host = TQVString(value.substr(0, colon));
    port = TQVString(value.substr(colon + 1));
}

void TDcmDownLoadThread::FindSchemeProxy(const TQVString& value, const TQVString& scheme, TQVString& host,
                                         TQVString& port)
{
    TQVString lower;
    for (char c : value)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string wanted = scheme + "=";
    const std::size_t start = lower.find(wanted);
    if (start == std::string::npos)
        return;
    const std::size_t colon = value.find(':', start);
    if (colon == std::string::npos)
        return;
    std::size_t end = value.find(';', colon);
    if (end == std::string::npos)
        end = value.size();
    const std::size_t hostStart = start + wanted.size();
    host = TQVString(value.substr(hostStart, colon > hostStart ? colon - hostStart : 0));
    port = TQVString(value.substr(colon + 1, end - colon - 1));
}

TQVString TDcmDownLoadThread::UrlFileName(const TQVString& url)
{
    TQVString text = url;
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    const std::size_t at = text.find_last_of("\\/");
    if (at == std::string::npos)
        return TQVString();
    return TQVString(text.substr(at + 1));
}

TQVString TDcmDownLoadThread::PortalBaseOfUrl(const TQVString& url)
{
    // The markers are looked for behind the host, so that a host whose name
    // holds "zuvor" or "files" does not cut the URL inside its scheme.
    std::size_t from = 0;
    const std::size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostEnd = url.find_first_of("/\\", scheme + 3);
        if (hostEnd == std::string::npos)
            return TQVString();
        from = hostEnd;
    }
    for (std::size_t at = from; at < url.size(); ++at) {
        for (const char* marker : {"\\files", "/files", "\\zuvor", "/zuvor"})
            if (url.compare(at, std::char_traits<char>::length(marker), marker) == 0)
                return TQVString(url.substr(0, at + 1));
    }
    return TQVString();
}

void TDcmDownLoadThread::PostCommandText(const TQVString& text)
{
    ::PostCommandText("zuvor:\\\\" + text);
}

void TDcmDownLoadThread::SetAuthentication(const TQVString& user, const TQVString& password, const TQVString& third)
{
    if (g_downloadEntries.SetAuthentication)
        g_downloadEntries.SetAuthentication(user.c_str(), password.c_str(), third.c_str());
}

bool TDcmDownLoadThread::DownloadFile(const TQVString& address, const TQVString& file)
{
    deleteFileIfExists(file);
    {
        std::lock_guard lock(m_downloadLock);
        if (g_downloadEntries.DownloadFile)
            g_downloadEntries.DownloadFile(address.c_str(), file.c_str(), 0);
    }
    return downloadedFileExists(file);
}

void TDcmDownLoadThread::DownloadIndexFile(const TQVString& address, const TQVString& file,
                                           const TQVString& baseFolder)
{
    deleteFileIfExists(file);
    {
        std::lock_guard lock(m_downloadLock);
        if (g_downloadEntries.DownloadFile)
            g_downloadEntries.DownloadFile(address.c_str(), file.c_str(), 0);
    }
    if (!downloadedFileExists(file))
        return;
    PostCommandText("WEBF:" + file);
    if (!DeleteServerWebFile)
        return;
    const TQVString scratch = baseFolder + "/001.tmp";
    {
        std::lock_guard lock(m_downloadLock);
        if (g_downloadEntries.DownloadFile) {
            const TQVString request = PortalBaseOfUrl(address) + "inc/delList.asp?textfile=" + UrlFileName(address);
            g_downloadEntries.DownloadFile(request.c_str(), scratch.c_str(), 1);
        }
    }
    deleteFileIfExists(scratch);
}

void DownloadStatusCallback(const char* text)
{
    const TQVString line = text ? TQVString(text) : TQVString();
    TDcmDownLoadThread::PostCommandText("DSTA:" + line);
    if (line.size() >= 4 && std::tolower(static_cast<unsigned char>(line[0])) == 'h'
        && std::tolower(static_cast<unsigned char>(line[1])) == 't'
        && std::tolower(static_cast<unsigned char>(line[2])) == 't'
        && std::tolower(static_cast<unsigned char>(line[3])) == 'p')
        TDcmDownLoadThread::PostCommandText("DSTA:");
}

void DownloadProgressCallback(const DownloadProgressRecord* record)
{
    if (record == nullptr)
        return;
    if (record->speedKbs != 0.0f)
        TDcmDownLoadThread::PostCommandText("CSPE:" + formatDownloadNumber(record->speedKbs) + " kb/s");
    if (record->percent != 0.0f)
        TDcmDownLoadThread::PostCommandText("FDON:" + formatDownloadNumber(record->percent));
}
