/*
 * Maps upper-cased names to configuration objects and owns those objects. registerFolder() fills
 * the map, getConfiguration() hands out plain pointers into it, and saveAll() writes the documents
 * back. Such a pointer stays usable only until clear(), which registerFolder() and the destructor
 * run too.
 */
#include "QVConfigRepository.h"

#include "QVFindFile.h"
#include "QVLog.h"
#include "QVSystemTool_Win32.h"
#include "QVXMLDatasetText.h"

#include <loki/Singleton.h>
#include <xercesc/util/PlatformUtils.hpp>

XERCES_CPP_NAMESPACE_USE

QVConfigRepository::QVConfigRepository()
{
    QVXMLEnsurePlatform();
    XMLPlatformUtils::Initialize();
}

QVConfigRepository::~QVConfigRepository()
{
    // The documents are released first, while this object's own hold on the XML platform still
    // stands.
    clear();
    // Pairs the constructor's start; the platform stays up for datasets that
    // live on elsewhere (it is started once more for the whole process).
    XMLPlatformUtils::Terminate();
}

QVConfigRepository& QVConfigRepository::instance()
{
    return Loki::SingletonHolder<QVConfigRepository>::Instance();
}

TQVString QVConfigRepository::keyOf(const TQVString& fileName)
{
    TQVString key = fileName;
    // The cut comes before the upper-casing because the search is for a lower-case ".xml".
    // Everything from there on goes, so "a.xml.bak" becomes A.
    const size_t extension = key.rfind(".xml");
    if (extension != TQVString::npos)
        key.erase(extension);
    key.toUpper();
    return key;
}

void QVConfigRepository::registerFolder(const TQVPath& folder)
{
    clear();
    const TQVString path = folder.toString();
    QVFindFile find;
    for (bool found = find.find(path + "*.xml"); found; found = find.next()) {
        if (find.isDirectory())
            continue;
        const TQVString name = find.getName();
        QV_LOG(QV_LOG_DEBUG, "Register Configuration File [" << name << "]");
        m_configurations[keyOf(name)] = std::make_unique<QVXMLConfiguration>(TQVFilename(path + name));
    }
}

void QVConfigRepository::clear()
{
    for (auto& [key, configuration] : m_configurations) {
        if (configuration) {
            QV_LOG(QV_LOG_TRACE, "Destroying Configuration tree [" << key << "]");
            configuration.reset();
        }
    }
    m_configurations.clear();
}

IQVConfiguration* QVConfigRepository::getConfiguration(const TQVString& name, bool create)
{
    TQVString key = name;
    key.toUpper();
    // The name is upper-cased but not passed through keyOf(), so "Network" finds the entry NETWORK
    // and "Network.xml" does not.
    const auto entry = m_configurations.find(key);
    if (entry != m_configurations.end())
        return entry->second.get();
    // The file system gets the name as it was spelled; only the key is upper-cased. A later call
    // with the same path in another letter case then finds this entry.
    if (create && QVSystemToolHolder::Instance().fileExists(name)) {
        auto& slot = m_configurations[key];
        slot = std::make_unique<QVXMLConfiguration>(TQVFilename(name));
        return slot.get();
    }
    return nullptr;
}

void QVConfigRepository::saveAll()
{
    for (auto& [key, configuration] : m_configurations) {
        try {
            // getDataset() loads a configuration that was not read so far, so saving can also read
            // files and fail on them.
            if (IQVDataset* dataset = configuration ? configuration->getDataset() : nullptr)
                dataset->saveFile(TQVFilename());
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "Configuration [" << key << "] not saved: " << e.what());
        }
    }
}
