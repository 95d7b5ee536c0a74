#pragma once
// What the program and the download library share: the progress record and
// the types of the eight entry points the program resolves by name from
// libqv_download.so.

extern "C" {

// Progress of the current file: the percentage done and the current speed in
// kb/s.
struct DownloadProgressRecord
{
    float percent;
    float speedKbs;
};

using DownloadStatusFunc = void (*)(const char* text);
using DownloadProgressFunc = void (*)(const DownloadProgressRecord* record);

using DownloadFileEntry = void (*)(const char* url, const char* path, int flag);
using SetStatusCallBackEntry = void (*)(DownloadStatusFunc callback);
using SetProcCallBackEntry = void (*)(DownloadProgressFunc callback);
using SetProxyEntry = void (*)(int kind, const char* host, int port, const char* user, const char* password);
using SetConnectionTimeoutEntry = void (*)(int milliseconds);
using SetRetryCountEntry = void (*)(int count);
using InitializeQTEntry = void (*)(int argc, char** argv);
using SetAuthenticationEntry = void (*)(const char* user, const char* password, const char* third);
}
