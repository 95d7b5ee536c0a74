// The event factory: keys without prototypes and independent clones.

#include "EventsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using evtest::textOf;

TEST(EventFactory, AnswersNullBeforeAnyRegistration)
{
    // A factory of its own, not the registered one the other tests share. Keys 2, 8, 15 and 60 do
    // have prototypes there, so null here means that a new factory starts empty.
    const BQVEventFactory factory;
    for (const int key : {0, 2, 8, 15, 60})
        EXPECT_EQ(factory.createEvent(QVEventType(key)), nullptr) << key;
    EXPECT_EQ(factory.createFormat(IQVObjectFormat::Dicom), nullptr);
    EXPECT_EQ(factory.createPeer(IQVObjectPeer::Network), nullptr);
}

TEST(EventFactory, KeysWithoutPrototypeGiveNull)
{
    BQVEventFactory& factory = evtest::registeredFactory();
    // These keys lie in the gaps around the registered ones: 39 and 41 enclose 40, and 59 is just
    // below 60.
    for (const int key : {0, 1, 11, 16, 17, 19, 39, 41, 59})
        EXPECT_EQ(factory.createEvent(QVEventType(key)), nullptr) << key;
    // Key 15 is the counter-check. Without it, a factory with nothing registered would pass the
    // loop above as well.
    const std::unique_ptr<IQVEvent> event = factory.createEvent(QVEventType(15));
    ASSERT_NE(dynamic_cast<BQVTransferObjectEvent*>(event.get()), nullptr);
    EXPECT_EQ(static_cast<uint8_t>(event->getType()), 15);
    // The kinds with prototypes are written as 0 and 1 in the texts, so 2 is the first value
    // beyond them.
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
    // Taken before the first event is changed, as the reference for both the second event and the
    // prototype.
    const std::string pristine = textOf(*second);
    auto* receive = dynamic_cast<QVReceiveObjectEvent*>(first.get());
    ASSERT_NE(receive, nullptr);
    // The format is an object inside the event. Changing it through the first event would reach
    // the second if a clone copied only the pointer.
    receive->getFormats()[0]->setName("changed");
    dynamic_cast<QVDicomFormat*>(receive->getFormats()[0])->setSopInstanceUid("2.25.1");
    receive->setFileName("other.log");
    receive->setName("first");
    EXPECT_EQ(textOf(*second), pristine);
    // An event created after the changes shows that the prototype itself was not touched.
    EXPECT_EQ(textOf(*factory.createEvent(QVEventType(8))), pristine);
    // Confirms that the changes do show in the text, without which the two equalities above would
    // prove nothing.
    EXPECT_NE(textOf(*first), pristine);
}

} // namespace
