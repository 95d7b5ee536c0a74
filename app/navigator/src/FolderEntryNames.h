#pragma once
// Names of the entries of a folder as the file system spells them.

#include "TQVString.h"

// The entry of `folder` whose name equals `name` without regard to (ASCII)
// case, the exact name first; `name` itself when the folder holds none.
TQVString FindNameNoCase(const TQVString& folder, const TQVString& name);
