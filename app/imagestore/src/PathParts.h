#pragma once
// The parts of a file name as the program splits them: either separator
// ("\\" of names written on other systems, or "/") counts, and one trailing
// separator is dropped first.

#include "TQVString.h"

// The text after the last separator; empty when there is none.
TQVString ExtractLastPathPart(const TQVString& path);
// The text before the last separator; empty when there is none.
TQVString ExtractParentPath(const TQVString& path);
