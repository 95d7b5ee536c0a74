#pragma once
// The registry of the class library over one INI-format file, "registry.ini"
// in the configuration folder. Each key is a section named by its path under
// its root key ("HKEY_LOCAL_MACHINE\SOFTWARE\Policies\..."); names compare
// without regard to case, like the registry's. A key exists when its section
// does or when a key below it does.
//
// Values keep their type: an integer is stored as "dword:" and eight
// hexadecimal digits, a string as its text (quoted when the text alone would
// read back otherwise). ReadString of a missing value gives "", ReadInteger
// of a missing or non-integer value raises ERegistryException, as do writes
// that fail and writes through a key opened read-only.

#include "TQVString.h"

#include <cstdint>

// The root keys, with the values Windows gives them.
enum HKEY : uint32_t
{
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};

class TRegistry
{
public:
    // The registry file of the configuration folder.
    static TQVString DefaultFileName();

    // The root key starts as HKEY_CURRENT_USER.
    explicit TRegistry(const TQVString& fileName = DefaultFileName());

    const TQVString& FileName() const { return m_fileName; }

    HKEY RootKey() const { return m_rootKey; }
    // Closes the open key.
    void SetRootKey(HKEY root);

    // A key starting with "\" is taken from the root; any other from the
    // open key, or from the root when none is open. False when the key does
    // not exist and may not be created, or could not be created.
    bool OpenKey(const TQVString& key, bool canCreate);
    bool OpenKeyReadOnly(const TQVString& key);
    // Later calls work on the root key.
    void CloseKey();
    // The open key's path below the root, without the root ("" when none).
    const TQVString& CurrentPath() const { return m_currentPath; }

    bool KeyExists(const TQVString& key) const;
    bool ValueExists(const TQVString& name) const;

    TQVString ReadString(const TQVString& name) const;
    int32_t ReadInteger(const TQVString& name) const;
    void WriteString(const TQVString& name, const TQVString& value);
    void WriteInteger(const TQVString& name, int32_t value);

    // False when the value did not exist or the file could not be written.
    bool DeleteValue(const TQVString& name);
    // Removes the key with every key below it; false when it did not exist
    // or the file could not be written.
    bool DeleteKey(const TQVString& key);

private:
    // The section of a key path given as OpenKey takes it, or "" when the
    // path cannot be a key name.
    TQVString sectionOf(const TQVString& key) const;
    TQVString currentSection() const;
    static TQVString rootName(HKEY root);
    void checkWritable(const TQVString& name) const;

    TQVString m_fileName;
    HKEY m_rootKey = HKEY_CURRENT_USER;
    TQVString m_currentPath;
    bool m_keyOpen = false;
    bool m_readOnly = false;
};
