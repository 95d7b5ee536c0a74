/*
 * Turns node rows from the server's settings into rows of the destination trees, and later finds
 * the archive among them. AddDicomNodeToDestinations checks and filters one settings row and
 * copies it into each tree through addNodeRow. The trees are the only store, so FindArchiveNode
 * reads the address back out of the column texts, and both sides must agree on the column order.
 * Nothing here looks for a node that is already listed, so adding one twice gives two rows.
 */
#include "DicomNodeList.h"

#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "StartupToolForms.h"
#include "TElTree.h"
#include "TMPRExport.h"
#include "TNewSeriesMove.h"
#include "TSecCapture.h"

#include <QHeaderView>

#include <array>
#include <memory>

namespace {

// Must stay in capitals, because namesArchive compares it with text already turned to upper case.
constexpr const char* ArchiveNodeName = "IODSERVER";

bool namesArchive(const TQVString& text)
{
    return AnsiUpperCase(text) == ArchiveNodeName;
}

void addNodeRow(TElTree* tree, const TQVString& description, const TQVString& aeTitle, const TQVString& host,
                int32_t port)
{
    if (tree == nullptr)
        return;
    TElTreeItem* row = tree->Items().AddItem(nullptr);
    row->SetText(description);
    // Column texts count from the column after the row's own text, so text 0 (AE title) stands in
    // tree column 1. The width loop below counts tree columns, from the description at 0.
    row->SetColumnText(0, aeTitle);
    row->SetColumnText(1, host);
    row->SetColumnText(2, std::to_string(port));
    // The trees show the program's font, larger than the design's: the
    // description, AE title and host columns grow to show their widest text
    // and their captions whole (the port column takes the rest).
    for (int column = 0; column < 3; ++column) {
        // Fitting to the contents can also narrow a column, so the old width is put back when it
        // was larger: 120 with contents of 80 stays 120, with contents of 150 it becomes 150.
        const int before = tree->columnWidth(column);
        tree->resizeColumnToContents(column);
        if (tree->columnWidth(column) < before)
            tree->setColumnWidth(column, before);
    }
}

} // namespace

TElTree* MakeDestinationTree(QWidget* parent, bool captioned)
{
    auto* tree = new TElTree(parent);
    tree->setObjectName(QStringLiteral("ElTree"));
    tree->SetHeaderSectionCount(4);
    tree->SetShowColumns(true);
    if (captioned) {
        const std::array<int32_t, 4> texts{22, 789, 790, 791};
        for (int32_t i = 0; i < 4; ++i)
            tree->SetHeaderSectionText(i, GetUiText(texts[size_t(i)]));
    }
    tree->SetSortMode(TSortMode::smAddClick);
    tree->SetSortSection(0);
    return tree;
}

void FitDestinationHeadings(TElTree* tree)
{
    if (tree == nullptr)
        return;
    QHeaderView* header = tree->header();
    for (int32_t i = 0; i < tree->HeaderSectionCount(); ++i)
        if (header->sectionSize(i) < header->sectionSizeHint(i))
            header->resizeSection(i, header->sectionSizeHint(i));
}

TElTreeItem* FindArchiveNode(TElTree* tree)
{
    if (tree == nullptr)
        return nullptr;
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
        TElTreeItem* row = tree->Items().RootItem(i);
        if (namesArchive(row->ColumnText(0)) || namesArchive(row->Text()))
            return row;
    }
    return nullptr;
}

// When no archive node is found, address keeps what the caller had in it. A node matched by its
// description alone still yields its own AE title, whatever that is.
bool FindArchiveNode(TElTree* tree, DicomNodeAddress& address)
{
    TElTreeItem* row = FindArchiveNode(tree);
    if (row == nullptr)
        return false;
    address.AETitle = row->ColumnText(0);
    address.Host = row->ColumnText(1);
    address.Port = QVAtoi(row->ColumnText(2));
    return true;
}

void AddDicomNodeToDestinations(IQVDataset* row)
{
    if (row == nullptr)
        return;
    const auto element = [row](uint16_t number) { return row->getElement(QVTagAddress(0x9911, number, 0)); };
    // All four elements are fetched before any is read, so a row lacking one is dropped whole and
    // never added with a gap.
    std::unique_ptr<IQVDataElement> descriptionElement = element(0x10D7);
    std::unique_ptr<IQVDataElement> hostElement = element(0x10D8);
    std::unique_ptr<IQVDataElement> aeTitleElement = element(0x10D9);
    std::unique_ptr<IQVDataElement> portElement = element(0x10DA);
    if (!descriptionElement || !hostElement || !aeTitleElement || !portElement) {
        QV_LOG(QV_LOG_WARN, "DICOM node row without description, host, AE title or port skipped");
        return;
    }
    const TQVString description = descriptionElement->getString();
    TQVString host = hostElement->getString();
    const TQVString aeTitle = aeTitleElement->getString();
    const int32_t port = portElement->getSint32();
    if (host == "<IODSERVER>")
        host = IODServer;
    // If either window is missing, the row goes into no tree at all, not even that of the send
    // window, which is optional further down.
    if (SecCapture == nullptr || frmMPRExport == nullptr)
        return;
    // Nodes on the own machine are no destinations; the archive is kept
    // wherever it runs, since every C-MOVE needs it.
    const bool ownMachine = host == "127.0.0.1" || host == "localhost" || host == "<default>";
    // With host "localhost", a node with the AE title "iodserver" is kept, while one called "WS1"
    // in both texts is left out.
    if (ownMachine && !namesArchive(aeTitle) && !namesArchive(description))
        return;
    addNodeRow(SecCapture->ElTree1, description, aeTitle, host, port);
    addNodeRow(frmMPRExport->ElTree1, description, aeTitle, host, port);
    if (NewSeriesMove != nullptr)
        addNodeRow(NewSeriesMove->ElTree2, description, aeTitle, host, port);
}
