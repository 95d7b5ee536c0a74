#pragma once
// Folders of this user that hold patient data (copies, thumbnails, temporary
// files below TEMP).

#include <string>

// Makes the folder with mode 0700 when it is missing. False, with `error`
// telling why, when it cannot be made, or when what stands there is a
// symbolic link, no folder, or a folder of another user: patient data must
// not go where someone else can read or redirect it.
bool MakePrivateFolder(const std::string& folder, std::string& error);
