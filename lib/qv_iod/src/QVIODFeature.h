#pragma once
// A list of message class idents (version << 16 | class) in the order they
// were added, duplicates kept. Its wire form, the feature block, is a u32
// byte count (4 per entry) followed by a u16 version and a u16 class per entry.

#include <cstdint>
#include <vector>

class QVSocketStream;

class QVIODFeature
{
public:
    void add(uint16_t messageClass, uint16_t version);
    void clear() { m_idents.clear(); }
    const std::vector<uint32_t>& idents() const { return m_idents; }

    void writeToStream(QVSocketStream& stream) const;
    // Empties the list and reads a feature block. A byte count that is not a
    // multiple of 4, or one past the block bound, is refused (QVIODFrameError)
    // before anything is read.
    void readFromStream(QVSocketStream& stream);

private:
    std::vector<uint32_t> m_idents;
};

// The client's own list, announced in every control handshake. Filled once by
// registerClientClassHandlers; read-only afterwards.
extern QVIODFeature ClientFeatures;
