// Running out of memory while the image tree grows. The test program's allocation
// function refuses any single request above a limit while one is set, which is how an
// exhausted heap shows itself to the tree's store.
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

}  // namespace
