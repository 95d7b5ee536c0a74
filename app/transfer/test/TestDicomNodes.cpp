// The DICOM node list: the server's node rows in the destination trees of
// the three send windows, the own machine left out (the archive kept), the
// order, and the archive lookup.

#include "TransferTestSupport.h"

#include "DicomNodeList.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TMPRExport.h"
#include "TNewSeriesMove.h"
#include "TSecCapture.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace {

using transfertest::ScopedValue;

// A null text stands for an element missing from the server's row, which is how the tests make
// incomplete rows.
struct Node
{
    const char* description;
    const char* host;
    const char* aeTitle;
    const char* port;
};

// Builds the row as a dataset with the four texts in group 0x9911, elements 0x10D7 to 0x10DA; the
// caller owns it.
std::unique_ptr<IQVDataset> NodeRow(const Node& node)
{
    auto row = std::make_unique<QVDicomDataset>();
    const std::array<std::pair<uint16_t, const char*>, 4> values{
        {{0x10D7, node.description}, {0x10D8, node.host}, {0x10D9, node.aeTitle}, {0x10DA, node.port}}};
    for (const auto& [element, text] : values) {
        if (text == nullptr)
            continue;
        QVDicomDataElement e(QVTagAddress(0x9911, element, 0), text);
        row->insertElement(&e);
    }
    return row;
}

// The rows of a destination tree: "description;AE;host;port".
std::vector<std::string> TreeRows(TElTree* tree)
{
    std::vector<std::string> rows;
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
        TElTreeItem* row = tree->Items().RootItem(i);
        // The description is the row's own text, so ColumnText counts from the column after it: 0
        // is the AE title, 1 the host, 2 the port.
        rows.push_back(row->Text() + ";" + row->ColumnText(0) + ";" + row->ColumnText(1) + ";" + row->ColumnText(2));
    }
    return rows;
}

// Nodes enter through the form, as server rows do, and the tests then read the trees of the three
// windows that the program's global pointers name.
class DicomNodes : public ::testing::Test
{
protected:
    DicomNodes()
        : runtime("devodir-nodes"), runtimeEnv("XDG_RUNTIME_DIR", runtime.path()),
          secCapture(SecCapture, nullptr), mprExport(frmMPRExport, nullptr), seriesMove(NewSeriesMove, nullptr),
          server(IODServer, "127.0.0.1")
    {
        transfertest::application();
        form = std::make_unique<TNEWDATAFORM>();
        MakeWindows();
    }
    ~DicomNodes() override
    {
        // Runs before the members are destroyed, so the globals do not point at windows that are
        // already gone.
        SecCapture = nullptr;
        frmMPRExport = nullptr;
        NewSeriesMove = nullptr;
    }

    // The three send windows, made anew (at the default font size of the moment).
    void MakeWindows()
    {
        // Each assignment destroys the former window together with its tree rows, so nodes added
        // before a second call are lost and the globals have to be set again below.
        capture = std::make_unique<TSecCapture>(nullptr);
        mpr = std::make_unique<TMPRExport>(nullptr, form->Context.Viewers);
        send = std::make_unique<TNewSeriesMove>(nullptr, form->Context);
        SecCapture = capture.get();
        frmMPRExport = mpr.get();
        NewSeriesMove = send.get();
    }
    void Add(const Node& node)
    {
        std::unique_ptr<IQVDataset> row = NodeRow(node);
        form->AddRemoteDicomNode(row.get());
    }
    // Reads the current windows on each call; pointers kept from before MakeWindows would dangle.
    std::vector<TElTree*> Trees() { return {capture->ElTree1, mpr->ElTree1, send->ElTree2}; }

    // The declaration order matters: the environment variable takes its value from this folder,
    // and the windows, declared after the form whose context they are given, are destroyed before
    // it.
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv runtimeEnv;
    ScopedValue<TSecCapture*> secCapture;
    ScopedValue<TMPRExport*> mprExport;
    ScopedValue<TNewSeriesMove*> seriesMove;
    ScopedValue<TQVString> server;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TSecCapture> capture;
    std::unique_ptr<TMPRExport> mpr;
    std::unique_ptr<TNewSeriesMove> send;
};

TEST_F(DicomNodes, RowsOfOtherHostsGoSortedIntoAllThreeTreesTheOwnMachineStaysOutTheArchiveIn)
{
    const Node nodes[] = {
        {"Workstation", "10.0.0.7", "WS1", "104"},
        {"Archiv", "<IODSERVER>", "IODServer", "5678"},
        // The server's own host at 127.0.0.1 names the own machine.
        {"CT Raum", "<IODSERVER>", "CTAE", "105"},
        {"Lokal", "localhost", "LOCAL", "106"},
        {"Lokal 2", "127.0.0.1", "LOCAL2", "107"},
        {"Vorgabe", "<default>", "DEFAULT", "108"},
        // The test respects case.
        {"Gross", "LOCALHOST", "BIG", "109"},
        {"befund", "10.0.0.9", "RAD", "110"},
    };
    for (const Node& node : nodes)
        Add(node);
    // Four of the eight nodes remain. "Archiv" has the same host as "CT Raum" but stays because of
    // its AE title. The order ignores case: by byte values "befund" would come after
    // "Workstation".
    const std::vector<std::string> expected{"Archiv;IODServer;127.0.0.1;5678", "befund;RAD;10.0.0.9;110",
                                            "Gross;BIG;LOCALHOST;109", "Workstation;WS1;10.0.0.7;104"};
    for (TElTree* tree : Trees())
        EXPECT_EQ(expected, TreeRows(tree));
    EXPECT_EQ(4, send->ElTree2->HeaderSectionCount());

    // A click on the AE title header orders that tree by AE titles.
    send->ElTree2->header()->sectionClicked(1);
    // By AE title: BIG, IODServer, RAD, WS1.
    EXPECT_EQ((std::vector<std::string>{"Gross;BIG;LOCALHOST;109", "Archiv;IODServer;127.0.0.1;5678",
                                        "befund;RAD;10.0.0.9;110", "Workstation;WS1;10.0.0.7;104"}),
              TreeRows(send->ElTree2));
    // A node added after the click goes in by each tree's own order: ZZZ is last by AE title in
    // the clicked tree, while Alpha is first by description in the capture window's tree.
    Add({"Alpha", "10.0.0.3", "ZZZ", "111"});
    EXPECT_EQ("Alpha;ZZZ;10.0.0.3;111", TreeRows(send->ElTree2).back());
    EXPECT_EQ("Alpha;ZZZ;10.0.0.3;111", TreeRows(capture->ElTree1).front());

    DicomNodeAddress archive;
    // The address carries the host that replaced <IODSERVER>, as the tree shows it, and the port
    // as a number.
    ASSERT_TRUE(FindArchiveNode(capture->ElTree1, archive));
    EXPECT_EQ("127.0.0.1", archive.Host);
    EXPECT_EQ(5678, archive.Port);
    EXPECT_EQ("IODServer", archive.AETitle);
}

// At the program's font size the description, AE title and host of a node
// show whole in every tree ("BEFUNDSTATION1", not "BEFUND..."), and so do the
// column captions ("Beschreibung", not "Beschreibu").
TEST_F(DicomNodes, EachTreeShowsItsNodesTextsAndCaptionsWholeAtTheProgramsFontSize)
{
    // Has to come before MakeWindows, since the fixture's constructor has already made windows at
    // the former size.
    ScopedValue<int32_t> fontSize(DefaultFontSize, 14);
    MakeWindows();
    for (TElTree* tree : Trees())
        tree->SetHeaderSectionText(0, "Beschreibung");
    Add({"Befundungsstation Haus 2", "befund-02.klinik.example", "BEFUNDSTATION1", "11112"});
    // Shorter texts come second, so a column fitted to the last row alone would cut off the first
    // node.
    Add({"Archiv", "10.0.0.5", "IODSERVER", "104"});
    for (TElTree* tree : Trees()) {
        const QFontMetrics metrics(tree->font());
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(column);
            EXPECT_GE(tree->columnWidth(column), tree->header()->sectionSizeHint(column));
            for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
                TElTreeItem* row = tree->Items().RootItem(i);
                // Header section 0 is the row's own text, so section 1 is ColumnText(0).
                const std::string text = column == 0 ? row->Text() : row->ColumnText(column - 1);
                EXPECT_GT(tree->columnWidth(column), metrics.horizontalAdvance(QString::fromStdString(text))) << text;
            }
        }
    }
}

TEST_F(DicomNodes, TheServersOwnHostStandsForIODSERVERAndIncompleteRowsAreSkipped)
{
    // With the server elsewhere, "CT Raum" no longer names the own machine and is listed, unlike
    // at 127.0.0.1.
    IODServer = "192.168.1.20";
    devodirtest::LogCapture log;
    Add({"CT Raum", "<IODSERVER>", "CTAE", "105"});
    Add({"Ohne Port", "10.0.0.1", "NOPORT", nullptr});
    Add({nullptr, "10.0.0.1", "NONAME", "104"});
    for (TElTree* tree : Trees())
        EXPECT_EQ((std::vector<std::string>{"CT Raum;CTAE;192.168.1.20;105"}), TreeRows(tree));
    // One message for each incomplete row, not one for each tree.
    EXPECT_EQ(2u, log.count("DICOM node row without description, host, AE title or port skipped"));
    form->AddRemoteDicomNode(nullptr);
}

// With either window missing a node goes into none of the trees, not even those of the windows
// still there.
TEST_F(DicomNodes, NoRowsWhileTheCaptureOrTheMprExportWindowIsMissing)
{
    SecCapture = nullptr;
    Add({"Workstation", "10.0.0.7", "WS1", "104"});
    SecCapture = capture.get();
    frmMPRExport = nullptr;
    Add({"Workstation", "10.0.0.7", "WS1", "104"});
    frmMPRExport = mpr.get();
    for (TElTree* tree : Trees())
        EXPECT_TRUE(TreeRows(tree).empty());
}

TEST_F(DicomNodes, TheArchiveIsTheUpperRowNamedIODServerInAnyCase)
{
    struct Case
    {
        // The expected archive is given by its description; null means that none is found.
        std::vector<Node> nodes;
        const char* archive;
    };
    const std::vector<Case> cases{
        {{{"Workstation", "10.0.0.7", "WS1", "104"}, {"B Archiv", "10.0.0.2", "iodserver", "104"}}, "B Archiv"},
        {{{"IODServer", "10.0.0.3", "ARCH", "104"}}, "IODServer"},
        {{{"Z zweiter", "10.0.0.4", "IODServer", "104"}, {"A erster", "10.0.0.5", "IODSERVER", "204"}}, "A erster"},
        {{{"Workstation", "10.0.0.7", "WS1", "104"}}, nullptr},
    };
    for (const Case& c : cases) {
        TElTree* tree = MakeDestinationTree(nullptr, false);
        std::unique_ptr<TElTree> owner(tree);
        SecCapture = capture.get();
        // Lends the capture window an empty tree, so rows of earlier cases cannot be found; the
        // window's own tree waits in the local pointer.
        std::swap(capture->ElTree1, tree);
        for (const Node& node : c.nodes)
            Add(node);
        // Gives the window its own tree back before the owner deletes the case's tree at the end
        // of the round.
        std::swap(capture->ElTree1, tree);
        TElTreeItem* archive = FindArchiveNode(owner.get());
        if (c.archive == nullptr) {
            EXPECT_EQ(nullptr, archive);
            DicomNodeAddress none;
            EXPECT_FALSE(FindArchiveNode(owner.get(), none));
        } else {
            ASSERT_NE(nullptr, archive);
            EXPECT_EQ(c.archive, archive->Text());
        }
    }
    EXPECT_EQ(nullptr, FindArchiveNode(nullptr));
}

} // namespace
