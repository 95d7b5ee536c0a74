#pragma once
// What the study tree tests share: the application object, the private data
// dictionary, a controller form in folders of its own, row datasets made
// from tag tables, a tree whose deletion handler frees the records, the
// tree's shape as text, and the settings put back after each test.

#include "DevodirTestSupport.h"
#include "QVDicomDataset.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TElTree;
class TElTreeItem;
class TItemData;

namespace navtest {

struct Tag
{
    uint16_t group;
    uint16_t element;
    std::string value;
};

// A row dataset holding exactly these elements.
std::unique_ptr<QVDicomDataset> Row(const std::vector<Tag>& tags);

// A series row of the default patient DOE^JOHN, born 1950-01-02, ID 123,
// study 1.2.3 (CT, 20200301, accession A1) and series `seriesUid`, with
// these elements added or replaced.
std::unique_ptr<QVDicomDataset> SeriesRow(const std::string& seriesUid, const std::vector<Tag>& more = {});

// Every setting the study trees read, as they were before the test.
class SavedSettings
{
public:
    SavedSettings();
    ~SavedSettings();
    SavedSettings(const SavedSettings&) = delete;
    SavedSettings& operator=(const SavedSettings&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A controller form with a tree whose deletion handler runs FreeItemData.
class StudyTreeTest : public ::testing::Test
{
protected:
    StudyTreeTest();
    ~StudyTreeTest() override;

    // Inserts the row into the tree (and deletes the row after, as the
    // query layer does).
    void Insert(std::unique_ptr<QVDicomDataset> row, struct TInsertOptions* options = nullptr);
    // The tree as text: "P(S(s,s)),P(S(s))" (P patient, S study, s series;
    // an image-range item is "r").
    std::string Shape() const;
    TItemData* Record(TElTreeItem* item) const;

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    SavedSettings saved;
    std::unique_ptr<TNEWDATAFORM> form;
    std::unique_ptr<TElTree> tree;
};

} // namespace navtest
