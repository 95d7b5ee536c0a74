#pragma once
// The transfer rules of the download library, in one static part that the
// download library and the cloud library link alike. Settings are
// process-wide under one lock; a transfer runs on the calling thread, which
// also gets the callbacks.
//
// A transfer writes its body to "<path>.part" and renames it onto the path
// only after a complete 2xx answer, so that a missing file always means a
// failed transfer and nothing cut is ever taken for a file.

#include "QvDownload.h"

#include <string>

namespace qvdownload {

// libcurl's global set-up, once per process.
void initializeTransfers();

void setStatusCallback(DownloadStatusFunc callback);
void setProgressCallback(DownloadProgressFunc callback);
// An empty host means no proxy at all (libcurl's proxy variables are never read).
void setProxy(const std::string& host, int port, const std::string& user, const std::string& password);
// Bounds connecting; a transfer that receives nothing for 15 times as long fails.
void setConnectionTimeout(int milliseconds);
// How often a transport error or a 5xx answer is repeated.
void setRetryCount(int count);
// HTTP credentials of later transfers, offered only on the server's challenge.
void setAuthentication(const std::string& user, const std::string& password);
// The most bytes an answer without a length may bring (DownloadFileLimit
// when not above 0); past it the transfer fails and names the file it cut.
void setFileSizeLimit(long long bytes);
// The calling thread's abort flag (see SetAbortFlagEntry); null: none.
void setAbortFlag(const int* flag);

// Downloads the http(s) URL into the path; flag DownloadDeleteRequest is
// tried once, DownloadSmallText fails (not retried, nothing kept) once the
// answer passes DownloadSmallTextLimit, any other answer without a length
// once it passes the file size limit. True when the file arrived complete.
bool downloadFile(const std::string& url, const std::string& path, int flag);

} // namespace qvdownload
