#pragma once
// Reading and writing a whole profile (INI) file. Reads take the file as it is
// on disk at that moment, so every reader sees every write at once. A write
// goes to a new file in the same folder that then replaces the old one in one
// step, so a failed write leaves the old file as it was; the old file's mode
// (and, where allowed, owner) carry over, and a link is written through. A
// file the user may not write, or one whose mode makes it read-only, is never
// replaced.

#include <mutex>
#include <string>
#include <string_view>

enum class ProfileEncoding
{
    Windows1252,  // the files Windows peers read and write
    Utf8          // files only this program reads
};

enum class ProfileRead
{
    Ok,
    Missing,     // no file of that name: an empty profile
    Unreadable   // a file that is there but cannot be read (or is no file)
};

// The file's text as UTF-8: a UTF-8 byte-order mark is dropped, valid UTF-8
// is taken as it is, anything else is read as Windows-1252. The text is empty
// unless the result is Ok. Writers must not replace an unreadable file: what
// it holds would be lost.
ProfileRead ReadProfileText(const std::string& path, std::string& text);
// The file's bytes as they lie on disk, for readers that keep what they made
// of the last bytes they saw; empty unless the result is Ok.
ProfileRead ReadProfileBytes(const std::string& path, std::string& bytes);
// A profile file's bytes as ReadProfileText gives them: UTF-8 text.
std::string ProfileBytesToText(std::string_view bytes);

// Whether the settings file, by its name, can hold a secret: zuvor.ini (the
// proxy password, the cloud activation codes, the image key), OndrelCfg.ini
// (the cloud account) and registry.ini (the proxy password of the internet
// settings). The program makes such a file readable by the user alone.
bool HoldsSecrets(const std::string& path);

// Writes the UTF-8 text in the encoding, replacing the file in one step. A
// new file gets 0666 less the umask, one that HoldsSecrets 0600; a file that
// is there keeps its mode (its owner may have shared it on purpose).
// False with `error` set ("<path>: <reason>") when it could not; a read-only
// file gives "<path>: Permission denied", as a folder one cannot write does.
bool WriteProfileText(const std::string& path, const std::string& text, ProfileEncoding encoding,
                      std::string& error);

// Serialises read-modify-write cycles on profile files within the process.
std::mutex& ProfileFileLock();
