/*
 * Checks that level and sequence number, each right-aligned with blanks, form an image node's
 * name.
 */
#include "images/image_record.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageRecordTest, NodeNamesAreTwoIntegersInEightColumnsEach) {
    struct Case {
        int level, sequence;
        const char* name;
    };
    // In the last case 99999999 fills its eight columns, so no blank separates it from level 1.
    const Case cases[] = {
        {0, 1, "       0       1"},
        {12, 345, "      12     345"},
        {1, 99999999, "       199999999"},
    };
    for (const Case& c : cases) {
        const Name16 name = IMAGE_NODE_NAME(c.level, c.sequence);
        EXPECT_EQ(name.view(), c.name);
    }
}

}  // namespace
