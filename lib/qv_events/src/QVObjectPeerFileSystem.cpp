/*
 * Keeps a path as a peer and moves it through the stream and dataset forms as plain text, after
 * the base class part. Reading goes through a temporary text, and the path changes only when that
 * text was really read.
 */
#include "QVObjectPeerFileSystem.h"

#include "IQVDataset.h"
#include "QVEventText.h"

namespace {

const QVTagAddress& fileSystemPathAddress()
{
    // Built on the first call, so it does not depend on the order in which globals of other source
    // files are initialised.
    static const QVTagAddress address(0x3333, 0x1003, 0);
    return address;
}

} // namespace

QVObjectPeerFileSystem::QVObjectPeerFileSystem(const TQVPath& path) : BQVObjectPeer(FileSystem), m_path(path) {}

std::unique_ptr<IQVObjectPeer> QVObjectPeerFileSystem::clone() const
{
    return std::make_unique<QVObjectPeerFileSystem>(*this);
}

void QVObjectPeerFileSystem::writeToStream(std::ostream& os) const
{
    BQVObjectPeer::writeToStream(os);
    qvevent::writeSizedText(os, m_path.toString());
    os << ' ';
}

void QVObjectPeerFileSystem::readFromStream(std::istream& is)
{
    BQVObjectPeer::readFromStream(is);
    TQVString text;
    qvevent::readField(is, text);
    // A failed stream leaves the text empty; without this test it would wipe the path.
    if (is)
        m_path = text;
}

void QVObjectPeerFileSystem::writeToDataset(IQVDataset* dataset) const
{
    BQVObjectPeer::writeToDataset(dataset);
    qvevent::insertText(dataset, fileSystemPathAddress(), m_path.toString());
}

void QVObjectPeerFileSystem::readFromDataset(IQVDataset* dataset)
{
    BQVObjectPeer::readFromDataset(dataset);
    TQVString text;
    if (qvevent::readText(dataset, fileSystemPathAddress(), text))
        m_path = text;
}
