/*
 * Runs a DCMTK storage provider on a thread of its own, which accepts one C-STORE and refuses the
 * next by a running count. The constructor changes two process-wide DCMTK settings, binds a port
 * and only then starts the thread, so a sender can connect as soon as the object exists. Two
 * atomics link the threads: the stop flag goes in, the number of refusals comes out, and a mutex
 * guards the list of stored UIDs. The destructor raises the flag, joins the thread and then puts
 * the settings back, in that order.
 */
#include "RefusingStorePeer.h"

#include "DicomTestPeers.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcobject.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/dcmnet/scp.h>
#include <dcmtk/oflog/oflog.h>

#include <mutex>
#include <stdexcept>

namespace transfertest {

// The service class provider of the refusing peer: it answers the C-STOREs
// of an association in turn with success and with a refusal.
class RefusingStorePeer::Provider : public DcmSCP
{
public:
    Provider(const std::atomic<bool>& stop, std::atomic<int32_t>& refused) : m_stop(stop), m_refused(refused) {}

    std::vector<std::string> stored() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stored;
    }

protected:
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& context) override
    {
        // Other commands, such as a C-ECHO, keep DCMTK's own handling.
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, context);
        DcmDataset* received = nullptr;
        // DCMTK receives the whole dataset here, calls checkSTORERequest for the status and sends
        // the reply; the dataset is then the caller's to delete.
        const OFCondition result = handleSTORERequest(message->msg.CStoreRQ, context.presentationContextID, received);
        delete received;
        return result;
    }

    Uint16 checkSTORERequest(T_DIMSE_C_StoreRQ& request, DcmDataset* dataset) override
    {
        // The count runs on across associations: requests 1, 3 and 5 are stored, 2, 4 and 6
        // refused.
        if (++m_requests % 2 == 0) {
            ++m_refused;
            return STATUS_STORE_Refused_OutOfResources;
        }
        OFString uid;
        if (dataset != nullptr)
            dataset->findAndGetOFString(DCM_SOPInstanceUID, uid);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stored.emplace_back(uid.empty() ? request.AffectedSOPInstanceUID : uid.c_str());
        return STATUS_Success;
    }

    // DCMTK asks the first after a wait without a connection and the second after an association,
    // so a stop takes effect at the next of these.
    OFBool stopAfterConnectionTimeout() override { return m_stop.load(); }
    OFBool stopAfterCurrentAssociation() override { return m_stop.load(); }

private:
    const std::atomic<bool>& m_stop;
    std::atomic<int32_t>& m_refused;
    int32_t m_requests = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_stored;
};

RefusingStorePeer::RefusingStorePeer(const std::string& aeTitle)
    : m_provider(std::make_unique<Provider>(m_stop, m_refused))
{
    m_savedInputCorrection = dcmEnableAutomaticInputDataCorrection.get();
    // The provider's notes on each request would fill the test's output.
    OFLogger network = OFLog::getLogger("dcmtk.dcmnet");
    // The chained level is the one in effect, even where the logger inherits it.
    m_savedNetworkLogLevel = network.getChainedLogLevel();
    network.setLogLevel(OFLogger::WARN_LOG_LEVEL);
    m_provider->setAETitle(aeTitle.c_str());
    // Polled once a second for the end of the test.
    m_provider->setConnectionBlockingMode(DUL_NOBLOCK);
    m_provider->setConnectionTimeout(1);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    for (int i = 0; i < numberOfDcmAllStorageSOPClassUIDs; ++i)
        m_provider->addPresentationContext(dcmAllStorageSOPClassUIDs[i], syntaxes);
    m_provider->addPresentationContext(UID_VerificationSOPClass, syntaxes);
    // A port free when it was picked may be taken by another test's process
    // before the provider binds it: another one is picked then.
    constexpr int PortPicks = 5;
    for (int pick = 1;; ++pick) {
        m_port = FreePort();
        m_provider->setPort(m_port);
        if (m_provider->openListenPort().good())
            break;
        if (pick == PortPicks) {
            // No destructor runs for an object whose constructor throws, so the settings are put
            // back here; the thread has not started yet.
            restoreProcessSettings();
            throw std::runtime_error("RefusingStorePeer: none of " + std::to_string(PortPicks) +
                                     " free ports could be listened on, the last " + std::to_string(m_port));
        }
    }
    m_thread = std::thread([this] { m_provider->acceptAssociations(); });
}

RefusingStorePeer::~RefusingStorePeer()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    restoreProcessSettings();
}

void RefusingStorePeer::restoreProcessSettings() const
{
    dcmEnableAutomaticInputDataCorrection.set(m_savedInputCorrection);
    OFLog::getLogger("dcmtk.dcmnet").setLogLevel(static_cast<OFLogger::LogLevel>(m_savedNetworkLogLevel));
}

std::vector<std::string> RefusingStorePeer::stored() const
{
    return m_provider->stored();
}

} // namespace transfertest
