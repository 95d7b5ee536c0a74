/*
 * Cuts an address behind the separator at which a folder marker begins, trying all markers at each
 * position from the left.
 */
#include "PortalAddress.h"

#include "QVTextHelpers.h"

namespace {

bool markerAt(std::string_view text, size_t at, std::string_view marker, bool ignoreCase)
{
    const std::string_view here = text.substr(at, marker.size());
    return ignoreCase ? here.size() == marker.size() && CompareTextNoCase(here, marker) == 0 : here == marker;
}

} // namespace

TQVString PortalBaseBefore(std::string_view address, std::initializer_list<std::string_view> markers,
                           bool ignoreCase)
{
    size_t from = 0;
    if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        const size_t hostEnd = address.find_first_of("/\\", scheme + 3);
        if (hostEnd == std::string_view::npos)
            return TQVString();
        from = hostEnd;
    }
    for (size_t at = from; at < address.size(); ++at)
        for (const std::string_view marker : markers)
            if (markerAt(address, at, marker, ignoreCase))
                return TQVString(std::string(address.substr(0, at + 1)));
    return TQVString();
}
