#pragma once
// The portal base of an address: the text up to and including the separator
// ("/" or "\") at which a folder marker such as "/zuvor" begins. Shared by the
// download thread's delete requests and the controller form's portal base.

#include "TQVString.h"

#include <initializer_list>
#include <string_view>

// The base before the first place, from the left, where one of the markers
// begins (each marker starts with its separator). The search starts behind
// the host of an address with "://" (the text after it up to the next "/" or
// "\"), so that a host whose name begins with a marker's word does not cut
// the address inside its scheme; a text without "://" is searched as
// written. Empty when no marker occurs there or the address has nothing
// behind its host. With `ignoreCase`, ASCII letters compare without regard to
// case.
TQVString PortalBaseBefore(std::string_view address, std::initializer_list<std::string_view> markers,
                           bool ignoreCase);
