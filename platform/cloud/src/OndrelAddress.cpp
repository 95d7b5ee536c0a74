/*
 * Parses the address with libcurl and judges only its scheme and host: https passes for every
 * host, http only for a loopback one, and text that does not parse is refused.
 */
#include "OndrelAddress.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace ondrel {
namespace {

struct AddressUrlCleanup
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string urlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text)
        return {};
    // Copied first, because curl_free releases the text that libcurl allocated.
    std::string value = text;
    curl_free(text);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value;
}

bool isLoopbackHost(std::string host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    // libcurl returns an IPv6 host in brackets, which inet_pton rejects, so "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

bool isAllowedCloudAddress(const std::string& url)
{
    std::unique_ptr<CURLU, AddressUrlCleanup> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    const std::string scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
    if (scheme == "https")
        return true;
    return scheme == "http" && isLoopbackHost(urlPart(parsed.get(), CURLUPART_HOST));
}

} // namespace ondrel
