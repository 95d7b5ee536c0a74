#pragma once
// The account right that memory outside the address space needs.
//
// On Windows the image store's page extension needs the right
// "SeLockMemoryPrivilege", which the start screen granted to the user's
// account at every start through the local security authority. Here that
// memory is anonymous mappings, which need no right of any kind: the grant
// has nothing to do and succeeds for every user whose account can be named.
// Of the progress texts only the account lines still mean something; the
// policy, security id, domain and restart lines are gone with the steps they
// reported.

#include "TQVString.h"

#include <ostream>

// The right the start screen asks for.
inline constexpr const char* LockMemoryRightName = "SeLockMemoryPrivilege";

// Grants the right to the current user's account; true when the account holds
// it afterwards. Writes "Retrieving Account Name...  ", then "Failed" (false:
// the account cannot be named) or "Account Name: " + the name.
bool AddAccountRight(const TQVString& right);
// The same, writing its progress texts to `out` (the log at DEBUG above, as
// one line).
bool AddAccountRight(const TQVString& right, std::ostream& out);

// The name of the user who runs the program; empty when it cannot be read.
TQVString GetCurrentUserName();
