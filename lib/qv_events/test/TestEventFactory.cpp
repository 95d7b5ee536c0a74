// The prototype factory: keys without prototypes, independent clones, and
// the template beneath it.

#include "EventsTestSupport.h"
#include "QVPrototypeFactory.h"

#include <gtest/gtest.h>

namespace {

using evtest::textOf;

TEST(EventFactory, AnswersNullBeforeAnyRegistration)
{
    const BQVEventFactory factory;
    for (const int key : {0, 2, 8, 15, 60})
        EXPECT_EQ(factory.createEvent(QVEventType(key)), nullptr) << key;
    EXPECT_EQ(factory.createFormat(IQVObjectFormat::Dicom), nullptr);
    EXPECT_EQ(factory.createPeer(IQVObjectPeer::Network), nullptr);
}

TEST(EventFactory, KeysWithoutPrototypeGiveNull)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    for (const int key : {0, 1, 11, 16, 17, 19, 39, 41, 59})
        EXPECT_EQ(factory.createEvent(QVEventType(key)), nullptr) << key;
    const std::unique_ptr<IQVEvent> event = factory.createEvent(QVEventType(15));
    ASSERT_NE(dynamic_cast<BQVTransferObjectEvent*>(event.get()), nullptr);
    EXPECT_EQ(static_cast<uint8_t>(event->getType()), 15);
    EXPECT_EQ(factory.createFormat(static_cast<IQVObjectFormat::EQVObjectFormat>(2)), nullptr);
    EXPECT_EQ(factory.createPeer(static_cast<IQVObjectPeer::EQVObjectPeer>(2)), nullptr);
}

TEST(EventFactory, CreatedFormatsAndPeersAreThePrototypesClones)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    const std::unique_ptr<IQVObjectFormat> format = factory.createFormat(IQVObjectFormat::Dicom);
    auto* dicom = dynamic_cast<QVDicomFormat*>(format.get());
    ASSERT_NE(dicom, nullptr);
    EXPECT_EQ(dicom->getSopClassUid(), "newDicom");
    EXPECT_EQ(dicom->getIndex(), 0);
    const std::unique_ptr<IQVObjectPeer> peer = factory.createPeer(IQVObjectPeer::Network);
    ASSERT_NE(dynamic_cast<QVObjectPeerNetwork*>(peer.get()), nullptr);
    EXPECT_EQ(dynamic_cast<QVObjectPeerNetwork*>(peer.get())->getNumber16(), 1);
}

TEST(EventFactory, CreatedEventsAreIndependent)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    const std::unique_ptr<IQVEvent> first = factory.createEvent(QVEventType(8));
    const std::unique_ptr<IQVEvent> second = factory.createEvent(QVEventType(8));
    const std::string pristine = textOf(*second);
    auto* receive = dynamic_cast<QVReceiveObjectEvent*>(first.get());
    ASSERT_NE(receive, nullptr);
    receive->getFormats()[0]->setName("changed");
    dynamic_cast<QVDicomFormat*>(receive->getFormats()[0])->setSopInstanceUid("2.25.1");
    receive->setFileName("other.log");
    receive->setName("first");
    EXPECT_EQ(textOf(*second), pristine);
    EXPECT_EQ(textOf(*factory.createEvent(QVEventType(8))), pristine);
    EXPECT_NE(textOf(*first), pristine);
}

// A prototype that counts its living copies.
class Counted
{
public:
    explicit Counted(int value, int* alive) : m_value(value), m_alive(alive) { ++*m_alive; }
    Counted(const Counted& other) : m_value(other.m_value), m_alive(other.m_alive) { ++*m_alive; }
    ~Counted() { --*m_alive; }
    std::unique_ptr<Counted> clone() const { return std::make_unique<Counted>(*this); }
    int value() const { return m_value; }

private:
    int m_value;
    int* m_alive;
};

TEST(PrototypeFactory, OwnsItsPrototypesAndReplacesByKey)
{
    int alive = 0;
    {
        QVPrototypeFactory<unsigned int, Counted> factory;
        factory.registerPrototype(7, std::make_unique<Counted>(1, &alive));
        factory.registerPrototype(7, std::make_unique<Counted>(2, &alive));
        EXPECT_EQ(alive, 1);
        const std::unique_ptr<Counted> made = factory.create(7);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->value(), 2);
        EXPECT_EQ(factory.create(8), nullptr);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
