#pragma once
// The rules every transfer of the download and cloud libraries keeps, in one
// place: http and https only, redirects (where libcurl follows them) at most
// five and only to http(s), TLS verified against the system's store, no proxy
// variables read, and progress reported at most every 250 ms.

#include <curl/curl.h>

#include <chrono>

namespace qvdownload {

constexpr long kMaxRedirects = 5;
constexpr std::chrono::milliseconds kProgressInterval{250};

// Sets the rules on a fresh handle; `followRedirects` leaves the following to
// libcurl. A proxy, where one is configured, is set after this.
void applyTransferRules(CURL* handle, int connectionTimeoutMs, bool followRedirects);

} // namespace qvdownload
