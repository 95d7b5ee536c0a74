#pragma once
// A file in the file system, named by its folder path. The dataset form keeps
// the path at the top-level element (3333,1003), where the peers read it.

#include "BQVObjectPeer.h"
#include "TQVPath.h"

class QVObjectPeerFileSystem : public BQVObjectPeer
{
public:
    explicit QVObjectPeerFileSystem(const TQVPath& path);
    QVObjectPeerFileSystem(const QVObjectPeerFileSystem&) = default;
    ~QVObjectPeerFileSystem() override = default;

    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) const override;
    std::unique_ptr<IQVObjectPeer> clone() const override;

    const TQVPath& getPath() const { return m_path; }
    void setPath(const TQVPath& path) { m_path = path; }

private:
    TQVPath m_path;
};
