#pragma once
// A map of prototypes by key from which new objects are cloned. The factory
// owns every prototype it holds; a request answers a clone made by the
// prototype's own `clone`, or null for a key without a prototype.

#include <map>
#include <memory>
#include <utility>

template <class Key, class Prototype>
class QVPrototypeFactory
{
public:
    QVPrototypeFactory() = default;
    QVPrototypeFactory(const QVPrototypeFactory&) = delete;
    QVPrototypeFactory& operator=(const QVPrototypeFactory&) = delete;
    virtual ~QVPrototypeFactory() = default;

    // Stores the prototype under the key. A prototype registered earlier under
    // the same key is replaced and deleted; a null prototype removes the entry.
    void registerPrototype(const Key& key, std::unique_ptr<Prototype> prototype)
    {
        if (prototype)
            m_prototypes[key] = std::move(prototype);
        else
            m_prototypes.erase(key);
    }

    // A new object the caller owns, or null when the key has no prototype.
    std::unique_ptr<Prototype> create(const Key& key) const
    {
        const auto it = m_prototypes.find(key);
        if (it == m_prototypes.end())
            return nullptr;
        return std::unique_ptr<Prototype>(it->second->clone());
    }

    // The registered prototype itself (still owned by the factory), or null.
    const Prototype* findPrototype(const Key& key) const
    {
        const auto it = m_prototypes.find(key);
        return it == m_prototypes.end() ? nullptr : it->second.get();
    }

    bool isRegistered(const Key& key) const { return m_prototypes.count(key) != 0; }
    size_t size() const { return m_prototypes.size(); }

private:
    std::map<Key, std::unique_ptr<Prototype>> m_prototypes;
};
