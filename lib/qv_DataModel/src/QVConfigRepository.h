#pragma once
// The process-wide registry of the XML configuration files, by name: a
// file's name up to its last ".xml", upper-cased ("Network.xml" is NETWORK,
// "PRINT.XML" is PRINT.XML). Reached only through instance() (Loki's singleton
// holder: made on first use, destroyed at process exit). The map has no lock:
// the start-up fills it before other threads use it.

#include "QVConfiguration.h"
#include "TQVPath.h"

#include <map>
#include <memory>

class QVConfigRepository
{
public:
    QVConfigRepository();
    virtual ~QVConfigRepository();

    QVConfigRepository(const QVConfigRepository&) = delete;
    QVConfigRepository& operator=(const QVConfigRepository&) = delete;

    static QVConfigRepository& instance();

    // Forgets what was registered and registers every "*.xml" file of the
    // folder (found without regard to case); nothing is read yet.
    virtual void registerFolder(const TQVPath& folder);
    // Deletes every configuration.
    virtual void clear();
    // The configuration registered under the name (compared upper-cased); with
    // `create`, a name that is an existing file is registered and opened as
    // such. Null otherwise. The repository keeps what it answers.
    virtual IQVConfiguration* getConfiguration(const TQVString& name, bool create);
    // Writes every configuration's document back to its file; one that
    // cannot be written is logged and the others are still written.
    virtual void saveAll();

    // The key a file name registers under.
    static TQVString keyOf(const TQVString& fileName);

private:
    std::map<TQVString, std::unique_ptr<IQVConfiguration>> m_configurations;
};
