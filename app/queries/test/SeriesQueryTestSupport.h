#pragma once
// What the series query tests share: a controller form whose navigator tree
// is the test's, the real image server over a root of python3-pydicom's CT
// file and a generated patient "Muster^Hans" with two studies, the "Default"
// record pointed at it with both connections made, the requests read back
// from the server's journal and the series rows read back from the trees.

#include "../../server/test/IODConnectionSupport.h"
#include "../../server/test/SupervisorTestSupport.h"

#include "ControllerGlobals.h"
#include "IODQueryFrame.h"
#include "PendingSeriesQueries.h"
#include "QVTagAddress.h"
#include "RowValues.h"
#include "SeriesQueries.h"
#include "TElTree.h"
#include "TIODStatusForm.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"

#include <dcmtk/dcmdata/dctk.h>

#include <cctype>
#include <map>
#include <sstream>

namespace seriesquery {

// A request as the server's journal printed it: key "GGGG,EEEE" -> value.
using Keys = std::map<std::string, std::string>;

inline Keys keysOfDump(const std::string& dump)
{
    Keys keys;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        const size_t open = line.find_first_not_of(' ');
        if (open == std::string::npos || line[open] != '(' || line.size() < open + 11 || line[open + 10] != ')')
            continue;
        std::string tag = line.substr(open + 1, 9);
        for (char& c : tag)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t left = line.find('[', open + 11);
        const size_t right = left == std::string::npos ? left : line.find(']', left);
        keys[tag] = right == std::string::npos ? std::string() : line.substr(left + 1, right - left - 1);
    }
    return keys;
}

struct GeneratedImage
{
    std::string patientName;
    std::string patientId;
    std::string birthDate;
    std::string sex;
    std::string studyUid;
    std::string seriesUid;
    std::string modality;
    std::string seriesNumber;
    // The instance number, also the last part of the SOP instance UID.
    std::string instance = "1";
};

inline void writeImage(const std::filesystem::path& path, const GeneratedImage& image)
{
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, (image.seriesUid + "." + image.instance).c_str());
    d->putAndInsertString(DCM_PatientName, image.patientName.c_str());
    d->putAndInsertString(DCM_PatientID, image.patientId.c_str());
    d->putAndInsertString(DCM_PatientBirthDate, image.birthDate.c_str());
    d->putAndInsertString(DCM_PatientSex, image.sex.c_str());
    d->putAndInsertString(DCM_StudyInstanceUID, image.studyUid.c_str());
    d->putAndInsertString(DCM_SeriesInstanceUID, image.seriesUid.c_str());
    d->putAndInsertString(DCM_Modality, image.modality.c_str());
    d->putAndInsertString(DCM_SeriesNumber, image.seriesNumber.c_str());
    d->putAndInsertString(DCM_InstanceNumber, image.instance.c_str());
    d->putAndInsertString(DCM_StudyDate, "20240102");
    d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertUint16(DCM_Rows, 4);
    d->putAndInsertUint16(DCM_Columns, 4);
    d->putAndInsertUint16(DCM_BitsAllocated, 16);
    d->putAndInsertUint16(DCM_BitsStored, 12);
    d->putAndInsertUint16(DCM_HighBit, 11);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    std::vector<Uint16> pixels(16, 100);
    d->putAndInsertUint16Array(DCM_PixelData, pixels.data(), 16);
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
}

// A row file for the server's "rows" command: texts by (group, element),
// private keys as LO.
inline std::string writeRow(const std::filesystem::path& path,
                            const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& values)
{
    DcmFileFormat file;
    for (const auto& [group, element, value] : values) {
        const DcmTag tag = (group & 1) != 0 ? DcmTag(group, element, EVR_LO) : DcmTag(group, element);
        EXPECT_TRUE(file.getDataset()->putAndInsertString(tag, value.c_str()).good());
    }
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
    return path.string();
}

// The bytes of a dataset as a result frame carries them, in hex for "raw".
inline std::string wireHex(const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& values)
{
    QVDicomDataset dataset;
    for (const auto& [group, element, value] : values)
        rowvalues::Put(&dataset, group, element, value);
    std::ostringstream bytes;
    dataset.writeDatasetToStream(bytes);
    return iodlive::hex(bytes.str());
}

// A row of the navigator tree: a patient at the top, a study below one,
// with the given values in its row dataset.
inline TElTreeItem* addNavigatorRow(TElTree& tree, TElTreeItem* parent,
                                    const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& values)
{
    auto row = std::make_unique<QVDicomDataset>();
    for (const auto& [group, element, value] : values)
        rowvalues::Put(row.get(), group, element, value);
    auto data = std::make_unique<TItemData>(row.release());
    if (parent == nullptr)
        data->SetPatient(1);
    else
        data->SetStudy(1);
    TElTreeItem* item = tree.Items().AddChild(parent, "");
    item->Data = data.release();
    return item;
}

class SeriesQueryServer : public suptest::ServerFixture
{
protected:
    SeriesQueryServer()
        : savedSop(UseSOPInstanceOnSeriesLevel), savedThumb(OldThumbnailPath), savedSeparation(OldSeriesSeparation),
          savedMonitors(MonitorCount), savedSideWidth(SidePanelWidth), savedPanels(SidePanels),
          savedQuery(FindSameFlags::FromSettings()), savedCorba{CorbaFindPatientFamilyName, CorbaFindPatientGivenName,
                                                                CorbaFindPatientBirthDate, CorbaFindPatientSex,
                                                                CorbaFindPatientID}
    {
        iodlive::resetGlobals();
        NoDatabase = false;
        UseDatabase = true;
        form = std::make_unique<TNEWDATAFORM>();
        form->ServerMessageTimer->SetEnabled(false);
        form->ZOrderTimer->SetEnabled(false);
        // The stand-in takes the connection-lost notices, not the form.
        DataFormHandle = controller.window();
        form->NavigatorTreeCall = [this] { return &tree; };
        tree.OnItemDeletion = [this](TElTree*, TElTreeItem* item) { form->FreeItemData(item); };
        // A limit for a broken run only: a busy machine answers well within it.
        QueryFrameSettings().resultTimeoutMs =
            static_cast<int32_t>(std::chrono::milliseconds(devodirtest::WaitBound).count());
        setQueryFlags({});
        MonitorCount = 1;
        SidePanelWidth = 0;
        SidePanels = {};
        CorbaFindPatientID = true;
    }
    ~SeriesQueryServer() override
    {
        // The connections go with their pairs below: the records no longer
        // use them, as after a connection check, so a query that still drops
        // the rest of an answer on one of them forgets it without looking at
        // the freed connection.
        for (QVIODServer* server : ListIODServers()) {
            server->dataConnection.reset();
            server->controlConnection.reset();
        }
        for (auto& record : records) {
            record->dataConnection.reset();
            record->controlConnection.reset();
        }
        QueryFrameSettings() = IODQueryFrameSettings();
        for (auto& pair : pairs)
            pair->stop();
        tree.Items().Clear();
        for (auto& panel : panels)
            panel->ElTree1->Items().Clear();
        form.reset();
        UseSOPInstanceOnSeriesLevel = savedSop;
        OldThumbnailPath = savedThumb;
        OldSeriesSeparation = savedSeparation;
        MonitorCount = savedMonitors;
        SidePanelWidth = savedSideWidth;
        SidePanels = savedPanels;
        setQueryFlags(savedQuery);
        CorbaFindPatientFamilyName = savedCorba[0];
        CorbaFindPatientGivenName = savedCorba[1];
        CorbaFindPatientBirthDate = savedCorba[2];
        CorbaFindPatientSex = savedCorba[3];
        CorbaFindPatientID = savedCorba[4];
        iodlive::restoreStartingStates();
    }

    static void setQueryFlags(const FindSameFlags& flags)
    {
        FindSameFamilyName = flags.familyName;
        FindSameGivenName = flags.givenName;
        FindSameMiddleName = flags.middleName;
        FindSameNamePrefix = flags.namePrefix;
        FindSameNameSuffix = flags.nameSuffix;
        FindSameBirthDate = flags.birthDate;
        FindSameSex = flags.sex;
        FindSameReferringPhy = flags.referringPhysician;
        FindSamePatientId = flags.patientId;
    }

    // The root: pydicom's CT (another patient) and Muster^Hans with two
    // studies, one series each.
    static void fillRoot(const zaztest::ZazTestServer& zaz)
    {
        std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), zaz.root() / "CT_small.dcm");
        writeImage(zaz.root() / "muster" / "a.dcm",
                   {"Muster^Hans", "M-1", "19600101", "M", "2.25.501", "2.25.501.1", "MR", "1"});
        writeImage(zaz.root() / "muster" / "b.dcm",
                   {"Muster^Hans", "M-1", "19600101", "M", "2.25.502", "2.25.502.1", "CT", "2"});
    }

    // Starts the server and points a record at it with both connections.
    QVIODServer* connect(zaztest::ZazTestServer& zaz, const std::string& name = "Default")
    {
        zaz.start();
        return pairWith(zaz, name);
    }
    // A new pair of connections to the running server in the record (made
    // when missing), as the connection check makes it.
    QVIODServer* pairWith(const zaztest::ZazTestServer& zaz, const std::string& name = "Default")
    {
        pairs.push_back(std::make_unique<iodlive::Pair>(zaz.controlPort(), zaz.dataPort()));
        EXPECT_TRUE(pairs.back()->start());
        QVIODServer* server = nullptr;
        for (QVIODServer* listed : ListIODServers())
            if (listed->name == name)
                server = listed;
        if (server == nullptr) {
            server = addRecord(name);
            server->host = "127.0.0.1";
            server->controlPort = zaz.controlPort();
            server->dataPort = zaz.dataPort();
        }
        SetIODServerConnections(server, pairs.back()->control, pairs.back()->data);
        server->reconnect = false;
        return server;
    }
    // The default server over the filled root.
    QVIODServer* connectDefault()
    {
        fillRoot(zaz);
        return connect(zaz);
    }

    // The server's number of the patient or study.
    std::string patientNumber(const std::string& name) const
    {
        const auto rows = zaz.query("SELECT Number FROM ZazPatient WHERE Name = '" + name + "'");
        return rows.empty() ? std::string() : rows[0];
    }
    std::string studyNumber(const std::string& uid) const
    {
        const auto rows = zaz.query("SELECT ID FROM DcmStudy WHERE UID = '" + uid + "'");
        return rows.empty() ? std::string() : rows[0];
    }

    // The queries the server received, in order.
    static std::vector<Keys> requests(const zaztest::ZazTestServer& server)
    {
        std::vector<Keys> found;
        for (const auto& row : iodlive::rowsOf(server.journal(), "control", 3))
            found.push_back(keysOfDump(row.dataset));
        return found;
    }

    // The row datasets of the series items of a tree, in tree order.
    static std::vector<IQVDataset*> seriesRows(TElTree& target)
    {
        std::vector<IQVDataset*> rows;
        for (int32_t i = 0; i < target.Items().Count(); ++i) {
            auto* data = static_cast<TItemData*>(target.Items().Item(i)->Data);
            if (data != nullptr && data->IsSeries() && data->GetDataset() != nullptr)
                rows.push_back(data->GetDataset());
        }
        return rows;
    }
    static std::vector<std::string> values(const std::vector<IQVDataset*>& rows, uint16_t group, uint16_t element)
    {
        std::vector<std::string> texts;
        for (IQVDataset* row : rows)
            texts.push_back(rowvalues::Text(row, group, element));
        return texts;
    }

    // Waits until the result store holds a stop marker, then empties it: an
    // answer nobody asked for is not left to the next query.
    void dropLateAnswer(iodlive::Pair& pair)
    {
        iodlive::eventually([&] {
            QVGuard guard(&pair.data->getResultData()->lock(), false, true);
            for (const auto& result : pair.data->getResultData()->results())
                if (rowvalues::Text(result.get(), 0x9913, 0x1030) == "IOD_STOP")
                    return true;
            return false;
        });
        pair.data->clearResults();
        QuerySlotEvent->set();
    }

    std::string clientId(size_t pair = 0) const { return std::to_string(pairs.at(pair)->control->clientId()); }
    // A result frame with the dataset to the default server's client; the
    // server's answer.
    std::string sendResult(const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& values)
    {
        return zaz.command("raw " + clientId() + " 1 19 " + wireHex(values) + " -");
    }

    devodirtest::LogCapture log;
    zaztest::ZazTestServer zaz;
    std::vector<std::unique_ptr<iodlive::Pair>> pairs;
    TElTree tree;
    std::unique_ptr<TNEWDATAFORM> form;
    std::vector<std::unique_ptr<TNEWPANELFORM>> panels;

private:
    bool savedSop;
    bool savedThumb;
    bool savedSeparation;
    int32_t savedMonitors;
    int32_t savedSideWidth;
    std::array<TNEWPANELFORM*, MonitorSlots> savedPanels;
    FindSameFlags savedQuery;
    bool savedCorba[5];
};

} // namespace seriesquery
