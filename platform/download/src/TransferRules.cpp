/*
 * Puts the shared options on a libcurl handle before its transfer; exchangeHttp does so for every
 * hop and adds its own options afterwards.
 */
#include "TransferRules.h"

namespace qvdownload {

void applyTransferRules(CURL* handle, int connectionTimeoutMs, bool followRedirects)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Keeps libcurl from using signals for timeouts, since transfers run on their callers'
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectionTimeoutMs));
    // An empty proxy text keeps libcurl from reading its proxy variables.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
}

} // namespace qvdownload
