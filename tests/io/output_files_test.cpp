#include "io/output_files.h"

#include <gtest/gtest.h>

namespace {

struct OutputFiles : ::testing::Test {
    void SetUp() override { OUTPUT_FILES::reset(); }
    void TearDown() override {
        OUTPUT_FILES::set_directory("");
        OUTPUT_FILES::reset();
    }
};

TEST_F(OutputFiles, NamesLandInTheOutputDirectoryWithoutTrailingBlanks) {
    EXPECT_EQ(OUTPUT_FILES::path("RCVR.DAT      "), "RCVR.DAT");
    OUTPUT_FILES::set_directory("out dir");
    EXPECT_EQ(OUTPUT_FILES::path("ET.TBL"), "out dir/ET.TBL");
    OUTPUT_FILES::set_directory("/tmp/run/");
    EXPECT_EQ(OUTPUT_FILES::located("EX.TBL"), "/tmp/run/EX.TBL");
}

TEST_F(OutputFiles, RecordsEachWrittenFileOnceInOrderButNotTheLocatedOnes) {
    OUTPUT_FILES::path("PLAN.LAB");
    OUTPUT_FILES::path("UPDATE.DAT");
    OUTPUT_FILES::located("MIF.TBL");
    OUTPUT_FILES::path("PLAN.LAB  ");
    EXPECT_EQ(OUTPUT_FILES::written(), (std::vector<std::string>{"PLAN.LAB", "UPDATE.DAT"}));
    OUTPUT_FILES::set_directory("out");
    OUTPUT_FILES::reset();
    EXPECT_TRUE(OUTPUT_FILES::written().empty());
    EXPECT_EQ(OUTPUT_FILES::directory(), "out");
}

}  // namespace
