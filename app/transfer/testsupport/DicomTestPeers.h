#pragma once
// Real DICOM peers for the transfer tests (and the later send, capture, MPR
// export and film printing tests): DCMTK's storescp, dcmqrscp and dcmprscp, started on 127.0.0.1 on a
// free port by the test, each with a temporary folder of its own, and ended
// by their process id when the peer object goes.

#include "DevodirTestSupport.h"
#include "TestPeerProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace transfertest {

// A TCP port of 127.0.0.1 that nobody listens on right now.
uint16_t FreePort();
// Whether a connection to 127.0.0.1:port is accepted within the limit.
bool PortAccepts(uint16_t port, int limitMilliseconds = 60000);

// The transfer syntaxes a storescp accepts: the uncompressed ones (its
// default), or every one it knows, compressed ones first.
enum class StoreScpSyntaxes { Uncompressed, All };

// storescp: takes every image sent to it into its folder. With `refuse` it
// refuses every association.
class StoreScpPeer
{
public:
    explicit StoreScpPeer(const std::string& aeTitle, bool refuse = false,
                          StoreScpSyntaxes syntaxes = StoreScpSyntaxes::Uncompressed);
    ~StoreScpPeer();
    StoreScpPeer(const StoreScpPeer&) = delete;
    StoreScpPeer& operator=(const StoreScpPeer&) = delete;

    uint16_t port() const { return m_port; }
    const std::string& aeTitle() const { return m_aeTitle; }
    // The files received so far (full paths, sorted).
    std::vector<std::string> received() const;
    std::string log() const { return devodirtest::readFile(m_log); }

private:
    devodirtest::TempFolder m_folder{"devodir-storescp"};
    std::string m_aeTitle;
    std::string m_log;
    uint16_t m_port = 0;
    zaztest::TestPeerProcess m_process;
};

// dcmqrscp as the archive: AE title "IODSERVER", its storage a temporary
// folder, and a host table that names one move destination.
class ArchivePeer
{
public:
    ArchivePeer(const std::string& destinationAETitle, uint16_t destinationPort);
    ~ArchivePeer();
    ArchivePeer(const ArchivePeer&) = delete;
    ArchivePeer& operator=(const ArchivePeer&) = delete;

    static constexpr const char* AETitle = "IODSERVER";
    uint16_t port() const { return m_port; }
    // Stores the files into the archive with storescu; false (with its
    // output in `output`) when storescu fails.
    bool store(const std::vector<std::string>& files, std::string& output);
    std::string log() const { return devodirtest::readFile(m_log); }

private:
    devodirtest::TempFolder m_folder{"devodir-dcmqrscp"};
    std::string m_log;
    uint16_t m_port = 0;
    zaztest::TestPeerProcess m_process;
};

// dcmprscp as a film printer: a LOCALPRINTER of that AE title on a free port
// that takes the film sizes and media named, one image per film (STANDARD
// 1,1), and stores what it is sent (a Stored Print and a Hardcopy Grayscale
// image per film) in its database folder.
class PrintScpPeer
{
public:
    PrintScpPeer(const std::string& aeTitle, const std::vector<std::string>& filmSizes,
                 const std::vector<std::string>& media);
    ~PrintScpPeer();
    PrintScpPeer(const PrintScpPeer&) = delete;
    PrintScpPeer& operator=(const PrintScpPeer&) = delete;

    uint16_t port() const { return m_port; }
    // The database's files whose names begin with the prefix ("SP_" Stored
    // Print, "HG_" Hardcopy Grayscale image), full paths, sorted.
    std::vector<std::string> stored(const std::string& prefix) const;
    std::string log() const { return devodirtest::readFile(m_log); }

private:
    devodirtest::TempFolder m_folder{"devodir-dcmprscp"};
    std::string m_log;
    uint16_t m_port = 0;
    zaztest::TestPeerProcess m_process;
};

} // namespace transfertest
