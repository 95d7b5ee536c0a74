#pragma once
// The per-user runtime folder where instances meet: $XDG_RUNTIME_DIR, else
// /tmp/devodir-<uid> (created 0700). Named semaphores and the instance
// registry keep their files there, and each reachable window its socket.

#include "TQVString.h"

// Room a runtime folder leaves for the names bound below it: a window's
// socket "devodir-wnd-<class>.<process>" (a class of up to 16 characters)
// with the suffix of its temporary name, within a socket address's 108
// bytes.
inline constexpr size_t RuntimeFolderNameRoom = 44;

// The folder's path without a trailing "/": $XDG_RUNTIME_DIR when it can be
// used, else the fallback folder (made when missing). Empty, with the last
// error set and an ERROR line written, when the fallback cannot be used
// either: not creatable, not a folder, a symbolic link, or owned by another
// user.
TQVString GetRuntimeFolder();

// Why $XDG_RUNTIME_DIR is set but not used, for the terminal and the log
// ("XDG_RUNTIME_DIR /run/user/1000 belongs to another user; ..."):
// missing, no folder, a symbolic link, another user's (after su or sudo -E),
// or a path too long for the sockets below it. Empty when it is used, or
// when it is not set.
TQVString RuntimeFolderRefusal();
