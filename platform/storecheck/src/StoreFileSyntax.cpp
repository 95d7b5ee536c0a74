/*
 * Uses DCMTK to read what a file is stored as, to negotiate such SOP class and transfer syntax
 * pairs with a peer, and to put decoded pixels into a copy of a file. ReadStoreFileSyntax fills
 * the pairs that AskPeerForSyntaxes proposes, and the flags come back in the order of the pairs.
 * WriteDecodedCopy starts from the original file and takes over just the elements that describe or
 * hold the image. The functions share no state, and failures come back as false.
 */
#include "StoreFileSyntax.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmnet/scu.h>

#include <algorithm>
#include <memory>

namespace {

// Replaces the dataset's element of `key` by a copy of the source's, or
// removes it where the source has none.
void takeElement(DcmDataset& target, DcmDataset& source, const DcmTagKey& key)
{
    // The source dataset keeps owning its element, so the target gets a clone, which it then owns.
    // Deleting first is what removes the target's element where the source has none.
    DcmElement* element = nullptr;
    target.findAndDeleteElement(key);
    if (source.findAndGetElement(key, element).good() && element != nullptr)
        target.insert(static_cast<DcmElement*>(element->clone()), true);
}

} // namespace

bool ReadStoreFileSyntax(const std::string& path, StoreFileSyntax& syntax)
{
    DcmMetaInfo meta;
    if (meta.loadFile(path.c_str()).bad())
        return false;
    OFString sopClass;
    OFString transferSyntax;
    if (meta.findAndGetOFString(DCM_MediaStorageSOPClassUID, sopClass).bad() ||
        meta.findAndGetOFString(DCM_TransferSyntaxUID, transferSyntax).bad() || sopClass.empty() ||
        transferSyntax.empty())
        return false;
    // Written once both UIDs are known, so a false return leaves the caller's syntax as it was.
    syntax.SopClassUid = sopClass.c_str();
    syntax.TransferSyntaxUid = transferSyntax.c_str();
    return true;
}

bool StoreToolCannotDecode(const std::string& transferSyntaxUid)
{
    // A UID that DCMTK does not know becomes EXS_Unknown, which matches none of these, so the
    // answer is then false.
    const E_TransferSyntax xfer = DcmXfer(transferSyntaxUid.c_str()).getXfer();
    return xfer == EXS_JPEG2000LosslessOnly || xfer == EXS_JPEG2000 || xfer == EXS_JPEG2000MulticomponentLosslessOnly ||
           xfer == EXS_JPEG2000Multicomponent;
}

bool AskPeerForSyntaxes(const StorePeerAddress& peer, const std::vector<StoreFileSyntax>& pairs,
                        std::vector<bool>& accepted, std::string& error)
{
    // Done before the first return, so the flags match the pairs in number even on failure, and
    // stay false unless the peer accepts.
    accepted.assign(pairs.size(), false);
    if (pairs.empty())
        return true;
    // The limit itself is refused because Verification needs a context too: 127 pairs and
    // Verification make 128.
    if (pairs.size() >= MostProposedContexts || peer.Port <= 0 || peer.Port > 0xFFFF) {
        error = "cannot ask the peer for " + std::to_string(pairs.size()) + " syntaxes at port " +
                std::to_string(peer.Port);
        return false;
    }
    DcmSCU scu;
    scu.setAETitle(peer.CallingAETitle.c_str());
    scu.setPeerHostName(peer.Host.c_str());
    scu.setPeerPort(static_cast<Uint16>(peer.Port));
    scu.setPeerAETitle(peer.CalledAETitle.c_str());
    scu.setConnectionTimeout(peer.TimeoutSeconds);
    scu.setACSETimeout(static_cast<Uint32>(peer.TimeoutSeconds));
    scu.setDIMSETimeout(static_cast<Uint32>(peer.TimeoutSeconds));
    // A peer picks one transfer syntax per context, so syntaxes sharing a context would not each
    // get an answer.
    for (const StoreFileSyntax& pair : pairs) {
        OFList<OFString> syntaxes;
        syntaxes.push_back(pair.TransferSyntaxUid.c_str());
        if (scu.addPresentationContext(pair.SopClassUid.c_str(), syntaxes).bad()) {
            error = "cannot propose " + pair.SopClassUid + " / " + pair.TransferSyntaxUid;
            return false;
        }
    }
    // Verification as well, which a peer takes as a rule: an association
    // whose file syntaxes are all turned down is then still an answer, not
    // the toolkit's error.
    OFList<OFString> plain;
    plain.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(UID_VerificationSOPClass, plain);
    // The peer's address and the contexts have to be set by now, as the negotiation proposes what
    // was added above.
    OFCondition status = scu.initNetwork();
    if (status.good())
        status = scu.negotiateAssociation();
    // Tested before the general failure below: the peer did answer, and the flags are still all
    // false from the assign at the top.
    if (status == NET_EC_NoAcceptablePresentationContexts) {
        if (scu.isConnected())
            scu.releaseAssociation();
        return true;
    }
    if (status.bad()) {
        error = status.text();
        return false;
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const StoreFileSyntax& pair = pairs[i];
        // Context IDs are odd numbers from 1, so 0 means that no accepted context has this pair.
        accepted[i] = scu.findPresentationContextID(pair.SopClassUid.c_str(), pair.TransferSyntaxUid.c_str()) != 0;
    }
    scu.releaseAssociation();
    return true;
}

bool WriteDecodedCopy(const std::string& original, const std::vector<uint8_t>& decodedFile,
                      const std::string& copyPath, std::string& error)
{
    DcmFileFormat file;
    OFCondition status = file.loadFile(original.c_str());
    if (status.bad()) {
        error = original + ": " + status.text();
        return false;
    }
    DcmFileFormat decoded;
    DcmInputBufferStream stream;
    // The stream reads from decodedFile's own memory, which has to stay unchanged until the read
    // ends. setEos says that no more bytes will follow; without it the parser could stop and wait
    // for more.
    stream.setBuffer(decodedFile.data(), static_cast<offile_off_t>(decodedFile.size()));
    stream.setEos();
    decoded.transferInit();
    status = decoded.read(stream, EXS_Unknown, EGL_noChange);
    decoded.transferEnd();
    DcmDataset& target = *file.getDataset();
    DcmDataset& source = *decoded.getDataset();
    // Without this test, a decoded file lacking pixel data would make takeElement delete the
    // original's and leave a copy with no image.
    if (status.bad() || !source.tagExists(DCM_PixelData)) {
        error = "the decoded image of " + original + " cannot be read";
        if (status.bad())
            error += std::string(": ") + status.text();
        return false;
    }
    // The first two tell how the pixel bytes are to be read, so they have to change together with
    // the pixel data: a JPEG 2000 file may say YBR_RCT where the decoded pixels are RGB.
    for (const DcmTagKey& key : {DCM_PhotometricInterpretation, DCM_PlanarConfiguration, DCM_IconImageSequence})
        takeElement(target, source, key);
    takeElement(target, source, DCM_PixelData);
    // The header's original syntax was the compressed one; the copy is
    // written as native data in Explicit VR Little Endian, its meta
    // information saying so.
    if (target.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad()) {
        error = "the decoded image of " + original + " cannot be written uncompressed";
        return false;
    }
    // The syntax given here has to be the one chosen above, the form in which the pixel data is
    // now at hand.
    status = file.saveFile(copyPath.c_str(), EXS_LittleEndianExplicit);
    if (status.bad()) {
        error = copyPath + ": " + status.text();
        return false;
    }
    return true;
}
