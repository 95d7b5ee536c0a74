#pragma once
// Opening a file of a folder or medium for reading. A name on a medium may
// stand for a named pipe or a device: opening one for reading waits until a
// writer comes (for ever), or talks to hardware. Such a file is never
// opened as a file to read: the open does not wait, and anything but a
// regular file is closed again at once.

#include <string>

// A descriptor for reading the regular file at `path` (a link followed,
// unless `noFollow`), blocking reads as usual; -1 with errno set when it
// cannot be opened, and with errno EINVAL when it is no regular file.
int OpenRegularFile(const std::string& path, bool noFollow = false);

// The reason a file could not be opened, in German, for the user's
// messages ("Zugriff verweigert", ...); the system's own text for the rare
// ones.
std::string OpenFailureText(int error);
