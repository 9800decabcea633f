#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

TEST(SystemInfoTest, ReportsProcessorMemoryAndSystem)
{
    EXPECT_GE(ProcessorCount(), 1u);
    EXPECT_GT(TotalPhysicalMemory(), 0u);
    TOSVersion v = GetOSVersion();
    EXPECT_EQ(v.SysName, "Linux");
    EXPECT_FALSE(v.Name.empty());
    EXPECT_NE(OSVersionText().find("Linux"), std::string::npos);
#if defined(__x86_64__)
    ASSERT_TRUE(HasCPUID());
    TCPUIDRegs leaf0 = CallCPUID(0);
    EXPECT_GT(leaf0.EAX, 0u);
    EXPECT_NE(leaf0.EBX, 0u); // the first four letters of the vendor text
    TCPUIDRegs leaf1 = CallCPUID(1);
    EXPECT_TRUE(leaf1.EDX & (1u << 23)); // every x86-64 processor has MMX
#else
    EXPECT_EQ(CallCPUID(0).EAX, 0u);
#endif
}
