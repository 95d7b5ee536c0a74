#pragma once
// Moves the content of one folder tree into another, file by file, letting the
// application handle its pending messages between files so the interface stays
// responsive during long moves.

#include "TQVString.h"

#include <functional>

// Moves everything below source into target (both named without a trailing
// "/"): sub-folders are created in the target as needed, a file of the same
// name in the target is replaced, and the emptied source sub-folders are
// removed; the source folder itself stays. Nothing happens when the source does
// not exist.
//
// A source file is deleted only after its copy succeeded; a file that could not
// be moved stays in the source and is logged at WARN. Symbolic links are never
// followed: a link inside the source stays where it is (WARN), and a target
// sub-folder that is a link is not written through. A target that is the
// source or lies inside it is refused (WARN).
void MoveDirectoryTree(const TQVString& source, const TQVString& target);

// Handles the application's pending messages; MoveDirectoryTree calls it after
// each file. Empty until the GUI layer sets it at start-up, before any thread
// other than the GUI thread exists.
void SetMoveDirectoryTreeMessageHook(std::function<void()> hook);
