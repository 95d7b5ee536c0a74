#include "SeriesQueries.h"

#include "CallPatientKeys.h"
#include "SeriesRows.h"
#include "StudyQueryCalls.h"

#include "IODQueryFrame.h"
#include "IODServerSources.h"
#include "IQVDataset.h"
#include "QVDicomDataset.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "TItemData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* SeriesCaption = "Query Series";

// The navigator tree's update mode around one answer. A start marker raises
// it, a stop marker ends what a start raised; whatever is still raised when
// the query returns (an answer lost after its start, an exception) is ended
// then, so the tree never stays without repaints.
class SeriesRowsBracket
{
public:
    SeriesRowsBracket() = default;
    ~SeriesRowsBracket()
    {
        while (m_open > 0) {
            --m_open;
            seriesrows::End();
        }
    }
    SeriesRowsBracket(const SeriesRowsBracket&) = delete;
    SeriesRowsBracket& operator=(const SeriesRowsBracket&) = delete;

    void begin()
    {
        seriesrows::Begin();
        ++m_open;
    }
    void end()
    {
        if (m_open == 0)
            return;
        --m_open;
        seriesrows::End();
    }

private:
    int32_t m_open = 0;
};

// A series query whose rows go into the trees.
IODQuerySetup InsertingSetup(const char* name, SeriesRowsBracket& bracket)
{
    IODQuerySetup setup;
    setup.logName = name;
    setup.calledName = name;
    setup.statusCaption = SeriesCaption;
    setup.raisesQueryNumber = true;
    setup.onStart = [&bracket] { bracket.begin(); };
    setup.onStop = [&bracket] { bracket.end(); };
    setup.onRow = [](IQVDataset* row) { seriesrows::Add(row); };
    return setup;
}

void PutKey(IQVDataset& request, uint16_t group, uint16_t element, const TQVString& value = TQVString())
{
    rowvalues::Put(&request, group, element, value);
}

// The rows of the prepared request go into the trees while `rowsWanted`
// says so (the patient walks stop taking rows once the tree was cleared).
void SeriesWithDataset(IQVDataset& request, const std::function<bool()>& rowsWanted)
{
    const TQVString serverName = rowvalues::Text(&request, 0x9917, 0x1052);
    SeriesRowsBracket bracket;
    IODQuerySetup setup = InsertingSetup("queryIODSeriesLike", bracket);
    setup.calledName = "queryIODSeriesWithDataset";
    setup.serverName = serverName;
    setup.removeServerKey = true;
    setup.onRow = [&](IQVDataset* row) {
        if (rowsWanted && !rowsWanted())
            return;
        rowvalues::Put(row, 0x9917, 0x1052, serverName);
        seriesrows::Add(row);
    };
    RunIODQuery(setup, request);
}

// Copies of the patient rows of the navigator tree, taken once: the walk
// lets messages run, and the tree's rows may be gone by the next patient.
class PatientList
{
public:
    PatientList()
    {
        m_tree = studyquery::NavigatorTree();
        if (m_tree == nullptr)
            return;
        m_generation = m_tree->Items().ClearGeneration();
        for (int32_t i = 0; i < m_tree->Items().RootCount(); ++i) {
            const auto* data = static_cast<TItemData*>(m_tree->Items().RootItem(i)->Data);
            if (data != nullptr && data->GetDataset() != nullptr)
                m_rows.push_back(rowvalues::Copy(data->GetDataset()));
        }
    }

    const std::vector<std::unique_ptr<IQVDataset>>& rows() const { return m_rows; }
    // The tree was not cleared since the list was taken.
    bool treeUnchanged() const { return m_tree != nullptr && m_tree->Items().ClearGeneration() == m_generation; }
    // Logs the end of a walk whose tree was cleared.
    bool walkGoesOn(const char* walk) const
    {
        if (treeUnchanged())
            return true;
        QV_LOG(QV_LOG_WARN, walk << ": the navigator tree was cleared, the patient walk ends");
        return false;
    }

private:
    // The tree outlives the walk: it is the navigation window's, which lives
    // until the process ends.
    TElTree* m_tree = nullptr;
    uint64_t m_generation = 0;
    std::vector<std::unique_ptr<IQVDataset>> m_rows;
};

bool FormMissing(const char* operation)
{
    if (studyquery::ControllerPresent())
        return false;
    QV_LOG(QV_LOG_ERROR, operation << ": no controller form");
    return true;
}

} // namespace

void AddFullSeriesKeys(IQVDataset& request, bool withSopClass)
{
    static const uint16_t Keys[][2] = {
        {0x0008, 0x0060}, {0x0008, 0x1030}, {0x0008, 0x0090}, {0x0008, 0x0020}, {0x0008, 0x0030}, {0x0010, 0x0010},
        {0x0010, 0x0040}, {0x0010, 0x0030}, {0x0020, 0x000D}, {0x0020, 0x000E}, {0x0020, 0x0011}, {0x0008, 0x103E},
        {0x0008, 0x0050}, {0x0010, 0x0020}, {0x9911, 0x10AC}, {0x9911, 0x10AD}, {0x9911, 0x10B2}, {0x9911, 0x10DD},
        {0x9913, 0x1031}, {0x9913, 0x1032}, {0x9913, 0x1033},
    };
    for (const auto& key : Keys)
        PutKey(request, key[0], key[1]);
    if (withSopClass)
        PutKey(request, 0x9913, 0x10E9);
    if (UseSOPInstanceOnSeriesLevel)
        PutKey(request, 0x0008, 0x0018);
    if (OldThumbnailPath) {
        PutKey(request, 0x9911, 0x10B0);
    } else {
        PutKey(request, 0x9911, 0x10B4);
        PutKey(request, 0x9911, 0x10B5);
        PutKey(request, 0x9911, 0x10B6);
    }
    if (!OldSeriesSeparation)
        PutKey(request, 0x9911, 0x10B3);
}

IODQueryEnd queryIODSeries(const TQVString& studyNumber)
{
    if (FormMissing("queryIODSeries"))
        return IODQueryEnd::NotSent;
    int32_t patientNumber = 0;
    SeriesRowsBracket bracket;
    IODQuerySetup setup;
    setup.logName = "queryIODSeries";
    setup.calledName = "queryIODSeries";
    setup.statusCaption = SeriesCaption;
    setup.buildRequest = [&](IQVDataset& request) {
        AddFullSeriesKeys(request);
        PutKey(request, 0x9913, 0x1032, studyNumber);
        return true;
    };
    setup.onStart = [&] { bracket.begin(); };
    setup.onStop = [&] { bracket.end(); };
    // The rows only name the patient; the follow-up inserts all of them. A
    // study number the server would read as a pattern ("*" answers every
    // study, none answers every study too) takes only the row of that very
    // text.
    const bool literal = studyNumber.empty() || HoldsQueryPattern(studyNumber);
    setup.onRow = [&](IQVDataset* row) {
        if (literal && rowvalues::Text(row, 0x9913, 0x1032) != studyNumber)
            return;
        if (patientNumber == 0)
            patientNumber = QVAtoi(rowvalues::Text(row, 0x9913, 0x1031));
    };
    IODQueryEnd patientEnd = IODQueryEnd::NotSent;
    setup.followUp = [&] { patientEnd = queryIODSeriesfromDcmPatientID(patientNumber); };
    QVDicomDataset request;
    const IODQueryEnd end = RunIODQuery(setup, request);
    return end == IODQueryEnd::Stopped ? patientEnd : end;
}

bool ArchivePatientNumber(IQVDataset* row, int32_t& patientNumber)
{
    if (row == nullptr || !rowvalues::Has(row, 0x9913, 0x1031))
        return false;
    patientNumber = QVAtoi(rowvalues::Text(row, 0x9913, 0x1031));
    return true;
}

IODQueryEnd queryIODSeriesfromDcmPatientID(int32_t patientNumber)
{
    if (FormMissing("queryIODSeriesfromDcmPatientID"))
        return IODQueryEnd::NotSent;
    SeriesRowsBracket bracket;
    IODQuerySetup setup = InsertingSetup("queryIODSeriesfromDcmPatientID", bracket);
    setup.buildRequest = [&](IQVDataset& request) {
        AddFullSeriesKeys(request);
        PutKey(request, 0x9913, 0x1031, std::to_string(patientNumber));
        return true;
    };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}

IODQueryEnd queryIODSeriesfromCorba(const TQVString& patientId, const TQVString& familyName, const TQVString& givenName,
                                    const TQVString& birthDate, const TQVString& sex)
{
    if (FormMissing("queryIODSeriesfromCorba"))
        return IODQueryEnd::NotSent;
    SeriesRowsBracket bracket;
    IODQuerySetup setup = InsertingSetup("queryIODSeriesfromPatientID", bracket);
    setup.calledName = "queryIODSeriesfromCorba";
    // A call's values are matched literally, but the server reads "*" and
    // "?" as wildcards and "¦" as a list of alternatives ("pa_id=*" would
    // answer every patient): a value holding one takes only the rows whose
    // own value is that text.
    const auto literal = [](const TQVString& key, const TQVString& value) {
        return !HoldsQueryPattern(key) || value == key;
    };
    setup.onRow = [&](IQVDataset* row) {
        const TQVString name = rowvalues::Text(row, 0x0010, 0x0010);
        const size_t caret = name.find('^');
        const TQVString family = name.substr(0, caret);
        const TQVString given = caret == TQVString::npos ? TQVString() : TQVString(name.substr(caret + 1));
        if (!(CorbaFindPatientID ? literal(patientId, rowvalues::Text(row, 0x0010, 0x0020)) : true) ||
            !(CorbaFindPatientBirthDate ? literal(birthDate, rowvalues::Text(row, 0x0010, 0x0030)) : true) ||
            !(CorbaFindPatientSex ? literal(sex, rowvalues::Text(row, 0x0010, 0x0040)) : true) ||
            !(CorbaFindPatientFamilyName ? literal(familyName, family) : true) ||
            !(CorbaFindPatientGivenName ? literal(givenName, given.substr(0, given.find('^'))) : true)) {
            QV_LOG(QV_LOG_DEBUG, "queryIODSeriesfromCorba: a row the server matched by a wildcard left out");
            return;
        }
        seriesrows::Add(row);
    };
    setup.buildRequest = [&](IQVDataset& request) {
        if (patientId.empty() && familyName.empty() && givenName.empty() && birthDate.empty())
            return false;
        // Keys that are not searched go out empty, and a request of empty
        // keys is answered with the whole archive: a call that searches by
        // none of its keys would open the archive's first patient.
        CallPatientKeys keys{{}, familyName, givenName, birthDate, sex};
        if (!patientId.empty())
            keys.patientIds.push_back(patientId);
        if (SearchedCallKeys(patientId, keys).empty()) {
            QV_LOG(QV_LOG_DEBUG, "queryIODSeriesfromCorba: no query, RAZUzoruv.ini [Corba] searches by none of the "
                                "call's keys: "
                                    << UnsearchedCallKeys(keys));
            return false;
        }
        AddFullSeriesKeys(request);
        PutKey(request, 0x0010, 0x0020, CorbaFindPatientID ? patientId : TQVString());
        PutKey(request, 0x0010, 0x0030, CorbaFindPatientBirthDate ? birthDate : TQVString());
        PutKey(request, 0x0010, 0x0040, CorbaFindPatientSex ? sex : TQVString());
        PutKey(request, 0x9911, 0x10C1, CorbaFindPatientFamilyName ? familyName : TQVString());
        PutKey(request, 0x9911, 0x10C2, CorbaFindPatientGivenName ? givenName : TQVString());
        return true;
    };
    QVDicomDataset request;
    return RunIODQuery(setup, request);
}

void queryIODSeriesWithDataset(IQVDataset* request)
{
    if (request == nullptr) {
        QV_LOG(QV_LOG_ERROR, "queryIODSeriesWithDataset: no request");
        return;
    }
    if (FormMissing("queryIODSeriesWithDataset"))
        return;
    SeriesWithDataset(*request, {});
}

void queryIODSeries0Like()
{
    QV_LOG(QV_LOG_TRACE, "queryIODSeries0Like called");
    if (NoDatabase || FormMissing("queryIODSeries0Like"))
        return;
    const PatientList patients;
    const FindSameFlags flags = FindSameFlags::FromSettings();
    for (const auto& patient : patients.rows()) {
        if (!patients.walkGoesOn("queryIODSeries0Like"))
            return;
        QVDicomDataset request;
        AddFullSeriesKeys(request);
        if (seriesrows::FindSamePatientKeys(&request, patient.get(), flags))
            SeriesWithDataset(request, [&] { return patients.treeUnchanged(); });
    }
    patients.walkGoesOn("queryIODSeries0Like");
}

void queryIODOtherServers()
{
    QV_LOG(QV_LOG_TRACE, "queryIODOtherServers called");
    if (NoDatabase || FormMissing("queryIODOtherServers"))
        return;
    int32_t number = 1;
    QVIODServer* server = AddIODServerFromIni("IODDataServer1");
    if (server == nullptr)
        return;
    const PatientList patients;
    while (server != nullptr) {
        // The server's own keys go to the key builder; the [Query] settings
        // stay as they are for whatever runs during the queries.
        const FindSameFlags flags = FindSameFlags::FromServer(*server);
        for (const auto& patient : patients.rows()) {
            if (!patients.walkGoesOn("queryIODOtherServers"))
                return;
            QVDicomDataset request;
            AddFullSeriesKeys(request, false);
            if (!seriesrows::FindSamePatientKeys(&request, patient.get(), flags))
                continue;
            PutKey(request, 0x9917, 0x1052, server->name);
            SeriesWithDataset(request, [&] { return patients.treeUnchanged(); });
        }
        ++number;
        server = AddIODServerFromIni("IODDataServer" + std::to_string(number));
    }
}
