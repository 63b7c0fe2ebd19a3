// Running out of memory while the image tree grows. The test program's allocation
// function refuses any single request above a limit while one is set, which is how an
// exhausted heap shows itself to the tree's store.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "images/image_scene.h"
#include "images/image_tree.h"
#include "support/wavix_test.h"

namespace {
std::size_t allocation_limit = 0;  // bytes; 0: no limit
}

void* operator new(std::size_t n) {
    if (allocation_limit != 0 && n > allocation_limit) throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// The library's temporary buffers are asked for without exceptions; they must come from
// the same heap as the blocks the replaced delete frees.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (allocation_limit != 0 && n > allocation_limit) return nullptr;
    return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using image_scene::add_panel;

class ImageTreeMemoryTest : public WavixTest {
  protected:
    void TearDown() override {
        allocation_limit = 0;
        WavixTest::TearDown();
    }
};

// A closed box and no cutoff: the images never stop.
void closed_box() {
    add_panel({0, 0, -0.1f}, {8, 6, -0.1f}, 0.2f);
    add_panel({0, 0, 3.1f}, {8, 6, 3.1f}, 0.2f);
    add_panel({0, 0, 0}, {0, 6, 3}, 0.2f);
    add_panel({8, 0, 0}, {8, 6, 3}, 0.2f);
    add_panel({0, 0, 0}, {8, 0, 3}, 0.2f);
    add_panel({0, 6, 0}, {8, 6, 3}, 0.2f);
    image_scene::set_source({2.2f, 2.1f, 1.6f}, 1, 0);
}

// The console's last two lines: the out-of-memory message and the count of images made
// (a free-format integer), which is returned.
long out_of_memory_count(const std::vector<std::string>& lines) {
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return -1;
    EXPECT_EQ(lines[lines.size() - 2],
              " Fatal error: out of memory while building the image tree.");
    const std::string& count = lines.back();
    const std::string label = " Number of images made so far: ";
    EXPECT_EQ(count.substr(0, label.size()), label);
    EXPECT_EQ(count.size(), label.size() + 12);
    return std::stol(count.substr(label.size()));
}

TEST_F(ImageTreeMemoryTest, OutOfMemoryIsAFatalStopWithTheCountSoFar) {
    closed_box();
    clear_console();
    allocation_limit = 1 << 20;
    EXPECT_THROW(THE_IMAGE_TREE::MAKE_IMAGE_TREE(), CONSOLE::FatalStop);
    allocation_limit = 0;
    EXPECT_GT(out_of_memory_count(console_lines()), 10000);
    // The store is given back.
    EXPECT_TRUE(THE_IMAGE_TREE::IMAGES().empty());
    EXPECT_EQ(THE_IMAGE_TREE::IMAGES().capacity(), 0u);
}

TEST_F(ImageTreeMemoryTest, ATreeStopsAtItsMemoryBudgetWithTheSameMessage) {
    // Nodes of 48 bytes: the budget of 4 MB holds some tens of thousands of them with the
    // beams of two levels, and never more.
    EXPECT_EQ(sizeof(THE_IMAGE_TREE::IMAGE_NODE), 48u);
    closed_box();
    THE_IMAGE_TREE::state().MEMORY_BUDGET = 4 << 20;
    clear_console();
    EXPECT_THROW(THE_IMAGE_TREE::MAKE_IMAGE_TREE(), CONSOLE::FatalStop);
    const long made = out_of_memory_count(console_lines());
    EXPECT_GT(made, 20000);
    EXPECT_LT(made, (4 << 20) / 48);
    EXPECT_LE(THE_IMAGE_TREE::state().PEAK_BYTES, std::size_t(4 << 20));
    EXPECT_GT(THE_IMAGE_TREE::state().PEAK_BYTES, std::size_t(2 << 20));
    EXPECT_TRUE(THE_IMAGE_TREE::IMAGES().empty());
}

// Built on several threads, a tree passes its budget at the same node as on one: the
// children made on the threads are joined to the store as one thread creates them, so
// the store grows, and the budget is held, at the same children.
TEST_F(ImageTreeMemoryTest, ATreePassesItsBudgetAtTheSameNodeOnAnyThreadCount) {
    closed_box();
    THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    tree.END_AT_BUDGET = true;
    struct ENDED {
        std::size_t nodes = 0, peak = 0;
        int levels = 0;
        std::int64_t live = 0;
        bool operator==(const ENDED&) const = default;
    };
    for (const std::size_t budget : {std::size_t(1) << 20, std::size_t(3) << 20}) {
        SCOPED_TRACE(budget);
        tree.MEMORY_BUDGET = budget;
        std::vector<ENDED> ended;
        std::vector<THE_IMAGE_TREE::IMAGE_NODE> one_thread;
        for (const char* threads : {"1", "2", "3"}) {
            setenv("WAVIX_THREADS", threads, 1);
            THE_IMAGE_TREE::MAKE_IMAGE_TREE();
            EXPECT_TRUE(tree.BUDGET_PASSED);
            ended.push_back({tree.NODES.size(), tree.PEAK_BYTES, tree.NLEVELS, tree.LIVE_IMAGES});
            if (one_thread.empty()) one_thread = tree.NODES;
            EXPECT_TRUE(std::equal(tree.NODES.begin(), tree.NODES.end(), one_thread.begin(),
                                   one_thread.end(), [](const auto& a, const auto& b) {
                                       return a.IMAGE == b.IMAGE && a.PARENT == b.PARENT &&
                                              a.LEVEL == b.LEVEL;
                                   }));
        }
        unsetenv("WAVIX_THREADS");
        EXPECT_GT(ended[0].nodes, 5000u);
        EXPECT_LE(ended[0].peak, budget);
        EXPECT_EQ(ended[1], ended[0]);
        EXPECT_EQ(ended[2], ended[0]);
    }
}

// The fatal stop of a tree that passes its budget names the same count on any thread count.
TEST_F(ImageTreeMemoryTest, OutOfMemoryNamesTheSameCountOnAnyThreadCount) {
    closed_box();
    THE_IMAGE_TREE::state().MEMORY_BUDGET = 2 << 20;
    std::vector<long> made;
    for (const char* threads : {"1", "3"}) {
        setenv("WAVIX_THREADS", threads, 1);
        clear_console();
        EXPECT_THROW(THE_IMAGE_TREE::MAKE_IMAGE_TREE(), CONSOLE::FatalStop);
        made.push_back(out_of_memory_count(console_lines()));
    }
    unsetenv("WAVIX_THREADS");
    EXPECT_GT(made[0], 5000);
    EXPECT_EQ(made[1], made[0]);
}

}  // namespace
