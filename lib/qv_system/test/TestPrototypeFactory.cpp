// The prototype map beneath the event and handler factories.

#include "QVPrototypeFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A prototype that counts its living copies.
class Counted
{
public:
    // Both constructors add one and the destructor takes one away, so *alive is the number of
    // objects in existence. The counter has to outlive them all.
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
    // Lives outside the block, because the destructors still write to it when the factory goes.
    int alive = 0;
    {
        QVPrototypeFactory<unsigned int, Counted> factory;
        factory.registerPrototype(7, std::make_unique<Counted>(1, &alive));
        factory.registerPrototype(7, std::make_unique<Counted>(2, &alive));
        // Registering 7 again destroyed the first prototype: 1 + 1 - 1 leaves one.
        EXPECT_EQ(alive, 1);
        const std::unique_ptr<Counted> made = factory.create(7);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->value(), 2);
        EXPECT_EQ(factory.create(8), nullptr);
        // The prototype and the copy made from it; the unknown key 8 added nothing.
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST(PrototypeFactory, ANullPrototypeRemovesTheEntry)
{
    int alive = 0;
    QVPrototypeFactory<int, Counted> factory;
    factory.registerPrototype(1, std::make_unique<Counted>(5, &alive));
    ASSERT_NE(factory.findPrototype(1), nullptr);
    factory.registerPrototype(1, nullptr);
    EXPECT_EQ(factory.findPrototype(1), nullptr);
    EXPECT_EQ(factory.create(1), nullptr);
    // The factory still exists here, so the prototype was destroyed by its removal and not by the
    // factory's end.
    EXPECT_EQ(alive, 0);
}

} // namespace
