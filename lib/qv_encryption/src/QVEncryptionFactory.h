#pragma once
// The process-wide cipher registry: prototypes by exact (case-sensitive) name,
// from which keyed ciphers are cloned.
//
// Reached through instance() (Loki's singleton holder with its default
// lifetime): made on first use, deleted at process exit. Static destructors
// that still ask for it get a std::logic_error ("Dead Reference Detected")
// instead of a dangling object.

#include "IQVEncryption.h"
#include "TQVString.h"

#include <map>
#include <memory>
#include <mutex>

class QVEncryptionFactory
{
public:
    using EncryptionMap = std::map<TQVString, std::unique_ptr<IQVEncryption>>;

    QVEncryptionFactory() = default;
    ~QVEncryptionFactory() = default;

    QVEncryptionFactory(const QVEncryptionFactory&) = delete;
    QVEncryptionFactory& operator=(const QVEncryptionFactory&) = delete;

    static QVEncryptionFactory& instance();

    // Registers the built-in ciphers ("Blowfish") on its first successful run;
    // later calls answer true at once. False when registering raised.
    bool init();
    // Stores a clone of the prototype under the name (replacing an entry
    // there); the caller keeps its prototype. An empty name or a null
    // prototype raises QVException "Invalid Arguments".
    void registerPrototype(const TQVString& name, const IQVEncryption* prototype);
    // A new cipher keyed with the password, or null when the password is
    // empty. A name without a prototype raises QVException "No such object:" + name.
    std::unique_ptr<IQVEncryption> create(const TQVString& name, const TQVString& password);

private:
    std::mutex m_mutex;
    EncryptionMap m_prototypes;
    bool m_initialised = false;
};
