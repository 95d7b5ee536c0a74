/*
 * Keeps cipher prototypes in a map behind one mutex and hands out keyed clones of them. init() has
 * to succeed before create() can find the built-in cipher.
 */
#include "QVEncryptionFactory.h"

#include "QVBlowfishEncryption.h"
#include "QVException.h"

#include <loki/Singleton.h>

QVEncryptionFactory& QVEncryptionFactory::instance()
{
    return Loki::SingletonHolder<QVEncryptionFactory>::Instance();
}

bool QVEncryptionFactory::init()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_initialised)
            return true;
    }
    // The lock is released before this point because registerPrototype() takes the same
    // non-recursive mutex. Two threads may both get here; the second just replaces the entry with
    // an equal one.
    try {
        const QVBlowfishEncryption blowfish;
        registerPrototype(blowfish.getName(), &blowfish);
    } catch (...) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = true;
    return true;
}

void QVEncryptionFactory::registerPrototype(const TQVString& name, const IQVEncryption* prototype)
{
    if (name.empty() || prototype == nullptr)
        throw QVException("Invalid Arguments", __FILE__, __LINE__);
    std::unique_ptr<IQVEncryption> copy = prototype->clone();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_prototypes[name] = std::move(copy);
}

std::unique_ptr<IQVEncryption> QVEncryptionFactory::create(const TQVString& name, const TQVString& password)
{
    std::unique_ptr<IQVEncryption> cipher;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_prototypes.find(name);
        if (entry == m_prototypes.end() || !entry->second)
            throw QVException("No such object:" + name, __FILE__, __LINE__);
        // The name is looked up first, so an unknown name raises even when the password is empty.
        if (password.empty())
            return nullptr;
        cipher = entry->second->clone();
    }
    // Keying touches only the private clone, so it runs outside the lock.
    cipher->setPassword(password);
    return cipher;
}
