#pragma once
// The study status marks the keyword form writes. Each queues one SQL
// statement on the "DEFAULT" server's control connection and sends nothing
// (false) without that server or either of its connections.

#include "TQVString.h"

#include <cstdint>

class TElTreeItem;

namespace studystatus {

// A new keyword type (category 2) of that name.
bool AddKeyword(const TQVString& name);
// The study's protection against deletion on or off.
bool SetPreventDelete(int32_t studyId);
bool ClearPreventDelete(int32_t studyId);
// The keyword of a keyword form item set on or removed from the item's study
// (its (9913,1060) and (9913,1032)); nothing without both, or when the study
// key is not a decimal integer (logged).
bool SetStudyKeyword(TElTreeItem* item);
bool RemoveStudyKeyword(TElTreeItem* item);

} // namespace studystatus
