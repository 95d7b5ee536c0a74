#pragma once
// A name as image reading shows it: the first character upper case, the rest
// lower case, character by character ("MÜLLER" gives "Müller").

#include "TQVString.h"

#include <string_view>

TQVString CapitalizeText(std::string_view text);
