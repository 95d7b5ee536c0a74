#pragma once
// What the program and the download library share: the progress record and
// the types of the ten entry points the program resolves by name from
// libqv_download.so.

extern "C" {

enum DownloadFileFlag
{
    DownloadFileWhole = 0,
    DownloadDeleteRequest = 1,
    DownloadSmallText = 2,
};
// Far above any call file or study index (one address a line).
constexpr long long DownloadSmallTextLimit = 8LL * 1024 * 1024;
// The most a file may bring when its answer names no length (chunked or
// ended by the close): far above any study file, yet a server that sends
// without end cannot fill the disk. An answer with a Content-Length is held
// to that length instead.
constexpr long long DownloadFileLimit = 4LL * 1024 * 1024 * 1024;

// Progress of the current file: the percentage done and the current speed in
// kb/s.
struct DownloadProgressRecord
{
    float percent;
    float speedKbs;
};

using DownloadStatusFunc = void (*)(const char* text);
using DownloadProgressFunc = void (*)(const DownloadProgressRecord* record);

// flag: DownloadFileWhole, DownloadDeleteRequest (tried once) or
// DownloadSmallText (a call file or study index: an answer longer than
// DownloadSmallTextLimit fails, so a text that never ends cannot fill the
// disk).
using DownloadFileEntry = void (*)(const char* url, const char* path, int flag);
using SetStatusCallBackEntry = void (*)(DownloadStatusFunc callback);
using SetProcCallBackEntry = void (*)(DownloadProgressFunc callback);
using SetProxyEntry = void (*)(int kind, const char* host, int port, const char* user, const char* password);
using SetConnectionTimeoutEntry = void (*)(int milliseconds);
using SetRetryCountEntry = void (*)(int count);
using InitializeQTEntry = void (*)(int argc, char** argv);
using SetAuthenticationEntry = void (*)(const char* user, const char* password, const char* third);
// The bound of answers without a length (DownloadFileLimit when not above 0).
using SetFileSizeLimitEntry = void (*)(long long bytes);
// For the calling thread's later transfers: once the int the pointer names is
// not 0 (written atomically by another thread), the transfer under way ends
// at its next tick (within a second). Null: none.
using SetAbortFlagEntry = void (*)(const int* flag);
}
