// The process-wide system factory.

#include "SystemTestSupport.h"

#include <gtest/gtest.h>

using namespace systemtest;

TEST(SystemFactory, IsOneObjectForTheWholeProcess)
{
    QVSystemFactory_Win32* first = &Loki::SingletonHolder<QVSystemFactory_Win32>::Instance();
    QVSystemFactory_Win32* second = &Loki::SingletonHolder<QVSystemFactory_Win32>::Instance();
    // Both calls must give the same address, or parts of the process would work on different
    // factories.
    EXPECT_EQ(first, second);
}

TEST(SystemFactory, MakesANewObjectOnEveryCall)
{
    auto a = factory().createCriticalSection();
    auto b = factory().createCriticalSection();
    ASSERT_TRUE(a && b);
    // Both objects are alive at this point, so the second cannot have reused the memory of a
    // deleted first.
    EXPECT_NE(a.get(), b.get());
    auto e = factory().createSystemEvent(false, -1, "");
    auto s = factory().createSemaphore("name", 1);
    auto t = factory().createThread(nullptr, false, false);
    EXPECT_TRUE(e && s && t);
}
