#pragma once
// One request and its short text answer, under the same transfer rules as the
// downloads: a GET, or a POST whose body is a file streamed as it is. Basic
// credentials go with every request to the first address's scheme, host and
// port, and to no other. Redirects are followed here, not by libcurl, so that
// every target passes the caller's address check first; a POST follows only
// 307 and 308, which keep it a POST.

#include <functional>
#include <string>

namespace qvdownload {

struct HttpExchangeRequest
{
    std::string url;
    std::string user;
    std::string password;
    bool post = false;
    // POST only: the file whose bytes are the body; empty for no body.
    std::string bodyFile;
    // The share of the body sent (0 to 100): rising, at most every 250 ms,
    // and 100 once when all of it was sent.
    std::function<void(int)> progress;
    // Every address the request goes to, redirect targets included, must
    // pass; none means any http(s) address.
    std::function<bool(const std::string&)> allowAddress;
    int connectionTimeoutMs = 10000;
};

struct HttpExchangeAnswer
{
    bool answered = false;   // an HTTP answer arrived
    long status = 0;
    std::string body;        // at most the first 64 KiB
    std::string error;       // why no answer arrived
};

HttpExchangeAnswer exchangeHttp(const HttpExchangeRequest& request);

// Percent-encodes a query value (every byte but letters, digits and "-._~").
std::string encodeQueryValue(const std::string& value);

} // namespace qvdownload
