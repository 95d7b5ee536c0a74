#pragma once
// The program's folders and the environment. Folder results end with "/" so
// callers append file names directly. The Windows variable names the program
// reads keep working: TEMP (and TMP) is $TMPDIR, else the user's own folder
// "/tmp/Devodir-<uid>"; USERPROFILE is $HOME; WINDIR is "/etc".

#include "TQVString.h"

// The running program's folder with a trailing "/" (from /proc/self/exe);
// empty when it cannot be read.
TQVString GetExeDir();

// The variable's value; empty when unset, empty or longer than 1,023 bytes.
// TEMP, TMP, USERPROFILE and WINDIR read their Linux counterparts.
TQVString GetEnvVariable(const TQVString& name);

// The temporary folder (TEMP) without a trailing "/": $TMPDIR when set, else
// PrivateTempDirIn("/tmp"). Like a Windows TEMP it is the user's own: a
// shared "/tmp/Devodir" made by the first user would shut every other user
// out of their log, thumbnails, print jobs and downloads.
TQVString GetTempDir();

// parent + "/Devodir-" + the effective user id, made 0700 when missing and
// narrowed to 0700 when it is ours and open to others. A name that is not a
// folder of this user (a link, another user's folder) is not used: then
// $XDG_RUNTIME_DIR when it is a private folder of this user, else the name
// all the same (its users refuse it and say so).
TQVString PrivateTempDirIn(const TQVString& parent);

// KV_CFG_PATH + "/", else USERPROFILE ($HOME) + "/", else WINDIR + "/", else
// empty. Read again on every call.
TQVString GetConfigDir();

// WINDIR with umlauts folded, "/etc" when that is empty.
TQVString GetWindowsDir();

// TEMP + "/Devodir/Download/" and TEMP + "/Devodir/Update/"; not created here.
TQVString GetDownloadDir();
TQVString GetUpdateDir();

// Text that is valid UTF-8 comes back unchanged. Other text is taken as DOS
// (code page 437/850) or ANSI bytes: the DOS umlaut codes 0x84 0x94 0x81 0x99
// 0x8E 0x9A 0xE1 and their ANSI bytes 0xE4 0xF6 0xFC 0xD6 0xC4 0xDC 0xDF become
// the UTF-8 letters ä ö ü Ö Ä Ü ß; every other byte is read as Windows-1252.
TQVString OemToAnsiUmlauts(const TQVString& text);

// The same text, unchanged.
TQVString CopyText(const TQVString& text);
