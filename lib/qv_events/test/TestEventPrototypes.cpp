// The start-up's prototypes: the class and key behind every registered key,
// the exact texts of some, and the text form of each read back by a fresh
// event of its key.

#include "EventsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using evtest::readText;
using evtest::textOf;

// Also true for classes derived from T, and false for a null event, since dynamic_cast of a null
// pointer gives null.
template <class T>
bool isA(const IQVEvent* event)
{
    return dynamic_cast<const T*>(event) != nullptr;
}

// The most derived class of the event, as a predicate that is false for
// every base: a status query is also a status event, which is also simple.
bool isExactly(const IQVEvent* event, const std::type_info& type)
{
    // typeid looks at the object behind the pointer because the class is polymorphic. A null
    // pointer would throw std::bad_typeid, so callers check for null first.
    return typeid(*event) == type;
}

TEST(EventPrototypes, EveryKeyGivesTheClassOfItsPrototype)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    struct Case {
        std::vector<int> keys;
        // A reference, because std::type_info cannot be copied. The objects typeid returns live
        // until the program ends.
        const std::type_info& type;
        int16_t category;
    };
    // One row for each class, with all keys that share it. The rows hold 3, 2, 12, 7, 2 and 3 keys
    // and then six single ones, 35 in all. Only the error events have category 2.
    const Case cases[] = {
        {{2, 18, 21}, typeid(QVSimpleEvent), 1},
        {{3, 31}, typeid(QVErrorEvent), 2},
        {{4, 5, 6, 7, 9, 12, 13, 14, 15, 20, 29, 30}, typeid(BQVTransferObjectEvent), 1},
        {{8, 10, 24, 25, 26, 27, 28}, typeid(QVReceiveObjectEvent), 1},
        {{22, 23}, typeid(QVPoolStatusEvent), 1},
        {{32, 33, 34}, typeid(QVRouteEvent), 1},
        {{35}, typeid(QVStatusQueryEvent), 1},
        {{36}, typeid(BQVStatusEvent), 1},
        {{37}, typeid(QVJobStatusInfo), 1},
        {{38}, typeid(QVZuvorEvent), 1},
        {{40}, typeid(QVBurnStatusEvent), 1},
        {{60}, typeid(QVCallStudyEvent), 1},
    };
    size_t registered = 0;
    for (const Case& c : cases) {
        for (const int key : c.keys) {
            const std::unique_ptr<IQVEvent> event = factory.createEvent(QVEventType(key));
            // Asserted, because the lines below dereference the event.
            ASSERT_NE(event, nullptr) << key;
            EXPECT_TRUE(isExactly(event.get(), c.type)) << key << " is " << typeid(*event).name();
            EXPECT_EQ(static_cast<uint8_t>(event->getType()), key);
            EXPECT_EQ(event->getCategory(), c.category) << key;
            EXPECT_EQ(event->getName(), "") << key;
            EXPECT_EQ(event->getTime(), 0) << key;
            ++registered;
        }
    }
    EXPECT_EQ(registered, 35u);
    size_t withPrototype = 0;
    // The table proves that the listed keys exist. Counting over all 256 values of a byte proves
    // that no others do: a key registered without a row here would make the two counts differ.
    for (int key = 0; key < 256; ++key)
        withPrototype += factory.createEvent(QVEventType(key)) != nullptr ? 1 : 0;
    EXPECT_EQ(withPrototype, registered);
    // The status query is a status event to every consumer that asks.
    EXPECT_TRUE(isA<BQVStatusEvent>(factory.createEvent(QVEventType(35)).get()));
}

TEST(EventPrototypes, ExactTextsOfThePrototypes)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    // Each text is the header followed by what the class adds. For key 36 that is the sized text
    // "Test" and a count of 0 studies. Key 35 continues after its own text and study count with
    // the settings of its server, among them host localhost and port 1050.
    const std::pair<int, const char*> cases[] = {
        {2, "2 1 0  0 0 16 Encryption Event "},
        {31, "31 2 0  0 0 10 Job Failed "},
        {36, "36 1 0  0 0 4 Test 0 "},
        {38, "38 1 0  0 0 0 104 "},
        {60, "60 1 0  0 0 0 "},
        {35, "35 1 0  0 0 11 TestComment 0 9 localhost 25 StatusProcessorClientSide 1050 16384 0 "},
        {3, "3 2 0  0 0 11 Error Event "},
        {37, "37 1 0  0 0 0 "},
        {22, "22 1 0  0 0 0 0 0 0 0 0 0 "},
        {40, "40 1 0  0 0 0  0  0 0 0 0 0 0  "},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ(textOf(*factory.createEvent(QVEventType(key))), text) << key;
}

TEST(EventPrototypes, EveryTextFormReadsBackIntoAFreshEventOfItsKey)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    // Each prototype changed in every field its class has, so that a field
    // the reader skips or misplaces shows in the text written again.
    const std::function<void(IQVEvent&)> change = [](IQVEvent& event) {
        event.setName("Name mit Leerzeichen");
        // 2^40 needs more than 32 bits, as do the pool size of 2^33 and the job value of 2^35
        // below.
        event.setTime(int64_t(1) << 40);
        event.setStatus(-9);
        // The double blank survives only if the reader goes by the length and does not split at
        // blanks.
        if (auto* simple = dynamic_cast<QVSimpleEvent*>(&event))
            simple->setEventText("Befund  fertig");
        // One study with one series with one entry, filled from the inside outwards, so that each
        // nested list is written with a count of 1.
        if (auto* status = dynamic_cast<BQVStatusEvent*>(&event)) {
            QVStudyStatusInfo study;
            study.setStudyInstanceUID("1.2.3");
            QVSeriesStatusInfo series;
            series.setText1("eins");
            series.setText2("zwei");
            series.addStatusInfo(QVStatusInfo(1, 1, "Dr A"));
            study.addSeriesStatus(series);
            status->addStudyStatus(study);
        }
        if (auto* error = dynamic_cast<QVErrorEvent*>(&event))
            error->setErrorDescription("Platte voll");
        if (auto* zuvor = dynamic_cast<QVZuvorEvent*>(&event)) {
            zuvor->setValue1(4294967295u);
            zuvor->setValue2(7);
        }
        if (auto* pool = dynamic_cast<QVPoolStatusEvent*>(&event)) {
            pool->setPoolID(-3);
            pool->setMinSizeMB(uint64_t(1) << 33);
        }
        if (auto* job = dynamic_cast<QVJobStatusInfo*>(&event))
            job->setValue(uint64_t(1) << 35);
        // A value with a blank, a repeated key and an empty value are the cases where reading word
        // by word or storing in a map would lose something.
        if (auto* call = dynamic_cast<QVCallStudyEvent*>(&event))
            call->setValuePairs({{"ai_id", "A1"}, {"pa_id", "x y"}, {"pa_id", ""}});
        if (auto* transfer = dynamic_cast<BQVTransferObjectEvent*>(&event))
            transfer->setNumber(99);
        if (auto* route = dynamic_cast<QVRouteEvent*>(&event))
            route->addRouteEntry("ROUTER 1");
    };
    // Keys without a prototype are skipped. The highest registered key is 60, so the range covers
    // them all.
    for (int key = 0; key < 128; ++key) {
        const std::unique_ptr<IQVEvent> event = factory.createEvent(QVEventType(key));
        if (!event)
            continue;
        change(*event);
        const std::string text = textOf(*event);
        // The reader starts from an unchanged clone, so each changed field has to arrive through
        // the text.
        const std::unique_ptr<IQVEvent> read = factory.createEvent(QVEventType(key));
        EXPECT_TRUE(readText(*read, text)) << key;
        // Comparing the two texts covers all fields the writer puts out, whatever the class. Name
        // and time are also checked directly below, since a field missing from both texts would go
        // unnoticed.
        EXPECT_EQ(textOf(*read), text) << key;
        EXPECT_EQ(read->getName(), "Name mit Leerzeichen") << key;
        EXPECT_EQ(read->getTime(), int64_t(1) << 40) << key;
    }
}

TEST(EventPrototypes, FormatsAndPeersOfTheFactory)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    const std::unique_ptr<IQVObjectFormat> format = factory.createFormat(IQVObjectFormat::Dicom);
    // The cast pointer owns nothing. The unique_ptr above keeps the object alive until the test
    // ends.
    const auto* dicom = dynamic_cast<QVDicomFormat*>(format.get());
    ASSERT_NE(dicom, nullptr);
    EXPECT_EQ(dicom->getSopClassUid(), "newDicom");
    EXPECT_EQ(dicom->getIndex(), 0);
    const std::unique_ptr<IQVObjectPeer> peer = factory.createPeer(IQVObjectPeer::Network);
    const auto* network = dynamic_cast<QVObjectPeerNetwork*>(peer.get());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->getNumber16(), 1);
    EXPECT_NE(dynamic_cast<QVHL7Format*>(factory.createFormat(IQVObjectFormat::HL7).get()), nullptr);
    EXPECT_NE(dynamic_cast<QVObjectPeerFileSystem*>(factory.createPeer(IQVObjectPeer::FileSystem).get()), nullptr);
}

TEST(EventPrototypes, RegisteringAgainChangesNothing)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    // This hands out the stored prototype and not a clone. An unchanged address after the second
    // registration therefore means that the entry was kept and pointers to it remain valid.
    const IQVEvent* before = factory.findEventPrototype(QVEventType(60));
    ASSERT_NE(before, nullptr);
    RegisterEventPrototypes();
    EXPECT_EQ(factory.findEventPrototype(QVEventType(60)), before);
}

} // namespace
