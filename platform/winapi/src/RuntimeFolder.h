#pragma once
// The per-user runtime folder where instances meet: $XDG_RUNTIME_DIR, else
// /tmp/devodir-<uid> (created 0700). Named semaphores and the instance
// registry keep their files there.

#include "TQVString.h"

// The folder's path without a trailing "/". Empty, with the last error set
// and an ERROR line written, when it cannot be used: not creatable, not a
// folder, a symbolic link, or owned by another user.
TQVString GetRuntimeFolder();
