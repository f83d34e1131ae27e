/*
 * Checks that a null text reaches the caller as an empty string, and that strings handed back can
 * be measured.
 */
#include <gtest/gtest.h>

#include "platform/vxstr.h"
#include "base/boundary.h"

using namespace vx;

TEST(Boundary, CallerStringHandBack) {
    char* s = nullptr;
    ASSERT_EQ(StrToCallerBstr(&s, nullptr), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(VxStrLen(s), 0u);
    ASSERT_EQ(StrToCallerBstr(&s, "abc"), 1);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(Vxi_StringLength(s), 3);
    Vxi_FreeString(s);
}
