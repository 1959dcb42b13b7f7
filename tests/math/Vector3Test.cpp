#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "math/Matrix4.h"

TEST(Vector3, NegationTurnsZeroIntoNegativeZero) {
    const Vector3 v = -Vector3(1.0f, -2.0f, 0.0f);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_TRUE(std::signbit(v.z));
}
