#pragma once
// One configuration file: the interface, its base and the XML configuration
// that loads its file on first use.

#include "IQVCriticalSection.h"
#include "IQVDataset.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"
#include "TQVString.h"

#include <memory>

class QVXMLDataset;

class IQVConfiguration
{
public:
    virtual ~IQVConfiguration() = default;
    // True when the address names a node: text receives its value, length
    // the value's length in bytes.
    virtual bool read(const QVTagAddress& address, TQVString& text, int& length) = 0;
    // Stores the text at an existing node (nothing is created, nothing written
    // to disk); false when that fails. `length` is not used.
    virtual bool write(const QVTagAddress& address, const TQVString& text, int& length) = 0;
    // The dataset holding the file's content.
    virtual IQVDataset* getDataset() = 0;
};

class BQVConfiguration : public IQVConfiguration
{
public:
    explicit BQVConfiguration(const TQVFilename& filename) : m_filename(filename) {}
    ~BQVConfiguration() override = default;

    BQVConfiguration(const BQVConfiguration&) = delete;
    BQVConfiguration& operator=(const BQVConfiguration&) = delete;

    const TQVFilename& getFilename() const { return m_filename; }

protected:
    TQVFilename m_filename;
};

// Loads its file on the first read, write or getDataset, under its own lock
// (made by the system factory); a file that has gone away makes that call
// raise "Invalid XML filename: file does not exist", and the next call tries
// again. Reads and writes take the same lock, so threads may share it.
class QVXMLConfiguration : public BQVConfiguration
{
public:
    explicit QVXMLConfiguration(const TQVFilename& filename);
    ~QVXMLConfiguration() override;

    bool read(const QVTagAddress& address, TQVString& text, int& length) override;
    bool write(const QVTagAddress& address, const TQVString& text, int& length) override;
    IQVDataset* getDataset() override;

    bool isLoaded() const { return m_loaded; }

private:
    // Loads the file unless done; the caller holds the lock.
    void loadOnDemand();

    bool m_loaded = false;
    std::unique_ptr<QVXMLDataset> m_dataset;
    std::unique_ptr<IQVCriticalSection> m_lock;
};
