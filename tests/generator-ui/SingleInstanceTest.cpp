#include "generator-ui/SingleInstance.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(SingleInstance, TheFirstClaimHoldsTheNameUntilItsOwnerLetsGo)
{
    const QString name
        = QStringLiteral("OrvaneSingleTest_%1").arg(QCoreApplication::applicationPid());
    {
        TSingleInstance first;
        ASSERT_EQ(first.claim(name), TSingleInstance::First);
        // The holder published no window, so nobody answers the request to come forward.
        TSingleInstance second;
        EXPECT_EQ(second.claim(name), TSingleInstance::OtherNotAnswering);
    }
    TSingleInstance later;
    EXPECT_EQ(later.claim(name), TSingleInstance::First);
}
