// The keywords of a study against the real image server: all keywords
// listed, those of the study ticked with their texts, the deletion lock,
// answers without the study key, empty and lost answers, and no database.

#include "SettingsServerSupport.h"

#include "KeywordQueries.h"
#include "TElTree.h"
#include "TStatusInfoFrm.h"

#include <QCheckBox>

namespace {

using settingsquery::Keys;
using settingsquery::SettingsServer;

// Fixture that puts its own status window into the global StatusInfoFrm. queryIODBuzzwords is
// given nothing but the study row, so the tests read what it did from this window's tree and check
// box and from the requests the server saw.
class Keywords : public SettingsServer
{
protected:
    // The old global is kept in the initialiser list, before the body below replaces it.
    Keywords() : saved(StatusInfoFrm)
    {
        window = std::make_unique<TStatusInfoFrm>(nullptr);
        StatusInfoFrm = window.get();
        // Qt emits clicked for a user's click or click(), not for setChecked(), so a count of 0
        // means the box was set by the program.
        QObject::connect(window->DeleteBox, &QCheckBox::clicked, [this] { ++clicks; });
    }
    // The body runs before the members are destroyed, so the global is put back while window still
    // exists.
    ~Keywords() override { StatusInfoFrm = saved; }

    // Type 6 carries 1 in its last column and must stay out of the list. Study 18 gives type 4 the
    // text WS2, which must not show up when study 17 is queried.
    void seed()
    {
        sql("INSERT INTO StatusTypes VALUES (4, 'Lehrfall', 2), (5, 'Studie', 2), (6, 'Anderes', 1)");
        sql("INSERT INTO StudystatusInfo VALUES (17, 2, 5, 'WS1'), (18, 2, 4, 'WS2')");
        sql("INSERT INTO DcmStudy (ID, PreventDelete) VALUES (17, '1'), (18, '0')");
    }
    // "text|value|ticked" per keyword item.
    std::vector<std::string> items() const
    {
        std::vector<std::string> found;
        for (int32_t i = 0; i < window->ElTree1->Items().RootCount(); ++i) {
            TElTreeItem* item = window->ElTree1->Items().RootItem(i);
            found.push_back(item->Text() + "|" + item->ColumnText(0) + "|" + (item->Checked() ? "x" : "-"));
        }
        return found;
    }
    // A null key leaves the element out of the row altogether instead of storing an empty one.
    static std::unique_ptr<IQVDataset> study(const char* key)
    {
        auto row = std::make_unique<QVDicomDataset>();
        rowvalues::Put(row.get(), 0x0020, 0x000D, "1.2.3");
        if (key != nullptr)
            rowvalues::Put(row.get(), 0x9913, 0x1032, key);
        return row;
    }

    std::unique_ptr<TStatusInfoFrm> window;
    int clicks = 0;

private:
    TStatusInfoFrm* saved;
};

TEST_F(Keywords, TheStudysKeywordsAreTickedAndItsLockShown)
{
    connect(zaz);
    seed();
    const auto row = study("17");
    EXPECT_EQ(queryIODBuzzwords(row.get()), IODQueryEnd::Stopped);
    EXPECT_EQ(items(), (std::vector<std::string>{"Lehrfall|Nein|-", "Studie|WS1|x"}));
    EXPECT_TRUE(window->DeleteBox->isChecked());
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(window->ElTree1->IsUpdating());
    // Three requests in a fixed order: the keyword list, the study's values, the lock. Study key
    // 17 goes into the second and third.
    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Keys{{"9913,1060", ""}, {"9913,1061", ""}, {"9913,1062", "2"}}));
    EXPECT_EQ(sent[1], (Keys{{"9913,1063", "17"}, {"9913,1064", "2"}, {"9913,1065", ""}, {"9913,1066", ""}}));
    EXPECT_EQ(sent[2], (Keys{{"9913,1032", "17"}, {"9913,101F", ""}}));
}

TEST_F(Keywords, WithoutTheStudyKeyNoneIsTickedAndTheStudyKeyIsEmpty)
{
    connect(zaz);
    seed();
    const auto row = study(nullptr);
    EXPECT_EQ(queryIODBuzzwords(row.get()), IODQueryEnd::Stopped);
    EXPECT_EQ(items(), (std::vector<std::string>{"Lehrfall|Nein|-", "Studie|Nein|-"}));
    const auto sent = requests(zaz);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].at("9913,1063"), "");
    EXPECT_EQ(sent[2].at("9913,1032"), "");
}

TEST_F(Keywords, AnEmptyAnswerStillAsksALostOneAsksNothingMoreAndNoDatabaseNothing)
{
    connect(zaz);
    const auto row = study("17");
    // START and STOP alone: an empty list; values and lock still asked.
    EXPECT_EQ(queryIODBuzzwords(row.get()), IODQueryEnd::Stopped);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(requests(zaz).size(), 3u);

    seed();
    dropAfterRows("queryIODBuzzwords", 1);
    EXPECT_EQ(queryIODBuzzwords(row.get()), IODQueryEnd::Lost);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(window->ElTree1->IsUpdating());
    // The cut after one row ends the run in its first request, so the count goes from 3 to 4 and
    // not to 6.
    EXPECT_EQ(requests(zaz).size(), 4u);
    reconnectAfterDrop();

    // Fills the tree again, so that the run without a database has two items it could wrongly
    // clear.
    queryIODBuzzwords(row.get());
    const auto listed = items();
    ASSERT_EQ(listed.size(), 2u);
    NoDatabase = true;
    const size_t before = requests(zaz).size();
    EXPECT_EQ(queryIODBuzzwords(row.get()), IODQueryEnd::NoDatabase);
    EXPECT_EQ(requests(zaz).size(), before);
    EXPECT_EQ(items(), listed);
}

} // namespace
