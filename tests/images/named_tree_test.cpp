#include "images/named_tree.h"

#include <string>
#include <vector>

#include "io/records.h"
#include "support/wavix_test.h"

namespace {

namespace T = TREE_DATA_STRUCTURE;
namespace L = NAME_LIST;

class NamedTreeTest : public WavixTest {
  protected:
    void SetUp() override {
        WavixTest::SetUp();
        T::reset();
        L::reset();
        T::START_TREE();
        L::START_LIST();
    }
    void TearDown() override {
        T::reset();
        L::reset();
        WavixTest::TearDown();
    }

    // A record that tells nodes apart.
    static IMAGE_RECORD tagged(int tag) {
        IMAGE_RECORD r;
        r.WALL_NUMBER = tag;
        return r;
    }
    static void add(const std::string& name, const std::string& parent, int tag) {
        const IMAGE_RECORD r = tagged(tag);
        T::ADD_NODE_TO_TREE(Name16(name), Name16(parent), &r);
    }
    static int tag_of_find(const std::string& name) {
        T::FIND(Name16(name));
        const T::TREE_NODE* node = T::state().CURRENT;
        return node ? node->DATA->WALL_NUMBER : -1;
    }
    struct Retrieved {
        bool found = false;
        int tag = -1;
        std::string parent;
        std::vector<std::string> children;
    };
    static Retrieved retrieve(const std::string& name) {
        IMAGE_RECORD* data = nullptr;
        Name16 parent("garbage");
        const std::vector<Name16>* children = nullptr;
        T::RETRIEVE(Name16(name), data, parent, children);
        Retrieved r;
        r.found = data != nullptr;
        if (data) r.tag = data->WALL_NUMBER;
        r.parent = std::string(parent.trimmed());
        if (children) {
            for (const Name16& c : *children) r.children.emplace_back(c.trimmed());
        }
        return r;
    }
    // Every name of the list, newest first, by the walk the image tree uses.
    static std::vector<std::string> walk() {
        std::vector<std::string> names;
        L::GO_TO_THE_END_OF_THE_LIST();
        Name16 n;
        int status = 0;
        while (true) {
            L::GET_LIST_DATA_AND_STEP_BACK(n, status);
            if (status != 0) break;
            names.emplace_back(n.trimmed());
        }
        return names;
    }
    static void push_all(std::initializer_list<const char*> names) {
        for (const char* n : names) L::ADD_SEQUENTIALLY_TO_LIST_END(Name16(n));
    }
};

using Names = std::vector<std::string>;

TEST_F(NamedTreeTest, RootIsFoundAndTakesBlankOrRootNamedParents) {
    const Retrieved root = retrieve("forest_root");
    EXPECT_TRUE(root.found);
    EXPECT_EQ(root.parent, "");  // the root has no parent
    EXPECT_TRUE(root.children.empty());

    add("a", "", 1);
    add("b", "forest_root", 2);
    EXPECT_EQ(retrieve("a").parent, "forest_root");
    EXPECT_EQ(retrieve("b").parent, "forest_root");
    EXPECT_EQ(retrieve("forest_root").children, (Names{"b", "a"}));
    EXPECT_TRUE(console_lines().empty());
}

TEST_F(NamedTreeTest, ChildrenComeNewestFirstAndRetrieveGivesTheTreeOwnRecord) {
    add("p", "", 1);
    add("c1", "p", 2);
    add("c2", "p", 3);
    add("c3", "p", 4);
    const Retrieved p = retrieve("p");
    EXPECT_EQ(p.children, (Names{"c3", "c2", "c1"}));
    EXPECT_EQ(retrieve("c2").parent, "p");
    EXPECT_TRUE(retrieve("c2").children.empty());

    // The reference points into the tree: a change through it is seen by the next copy.
    IMAGE_RECORD* data = nullptr;
    Name16 parent;
    const std::vector<Name16>* children = nullptr;
    T::RETRIEVE(Name16("c1"), data, parent, children);
    ASSERT_NE(data, nullptr);
    data->POSITION = 7.5f;
    IMAGE_RECORD copy;
    T::GET_IMAGE_FROM_TREE(Name16("c1"), copy, parent);
    EXPECT_EQ(copy.POSITION, 7.5f);
    EXPECT_EQ(parent, Name16("p"));
}

TEST_F(NamedTreeTest, RecordIsCopiedInAndOutFieldByField) {
    IMAGE_RECORD r;
    r.LOCATION = {1.25f, -2.5f, 3.75f};
    r.WALL_NUMBER = 17;
    r.ORIENTATION = 'Y';
    r.POSITION = 4.125f;
    r.WINDOW_U = {-1.5f, 2.5f};
    r.WINDOW_V = {0.25f, 3.0f};
    T::ADD_NODE_TO_TREE(IMAGE_NODE_NAME(3, 42), Name16(""), &r);
    IMAGE_RECORD back;
    Name16 parent;
    T::GET_IMAGE_FROM_TREE(IMAGE_NODE_NAME(3, 42), back, parent);
    EXPECT_EQ(back, r);
    EXPECT_EQ(parent, T::ROOT_NAME);

    // A node added without a record holds an unfilled one.
    T::ADD_NODE_TO_TREE(Name16("bare"), Name16(""));
    T::GET_IMAGE_FROM_TREE(Name16("bare"), back, parent);
    EXPECT_EQ(back, IMAGE_RECORD{});
}

TEST_F(NamedTreeTest, MissingParentIsReportedAndTheNodeHangsFromTheRoot) {
    add("x", "ghost", 5);
    EXPECT_EQ(console_lines(), (Names{" no parent ghost            found for x               "}));
    EXPECT_EQ(retrieve("x").parent, "forest_root");
    EXPECT_EQ(retrieve("forest_root").children, (Names{"x"}));
}

TEST_F(NamedTreeTest, NameNotInTheTree) {
    add("a", "", 1);
    const Retrieved r = retrieve("nobody");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.parent, "");
    EXPECT_TRUE(r.children.empty());
    EXPECT_EQ(T::state().CURRENT, nullptr);

    IMAGE_RECORD image = tagged(99);
    Name16 parent("something");
    T::GET_IMAGE_FROM_TREE(Name16("nobody"), image, parent);
    EXPECT_EQ(image.WALL_NUMBER, 99);  // left unchanged
    EXPECT_TRUE(parent.is_blank());

    T::REMOVE_NODE(Name16("nobody"));
    T::PRINT_TREE(Name16("nobody"));
    EXPECT_TRUE(console_lines().empty());
    EXPECT_TRUE(retrieve("a").found);
}

TEST_F(NamedTreeTest, FindPrefersTheSubtreeNearestThePreviousHit) {
    // Two subtrees each holding a node named "dup".
    add("A", "", 1);
    add("dup", "A", 10);
    add("B", "", 2);
    add("dup", "B", 20);
    EXPECT_EQ(tag_of_find("A"), 1);
    EXPECT_EQ(tag_of_find("dup"), 10);
    EXPECT_EQ(tag_of_find("B"), 2);
    EXPECT_EQ(tag_of_find("dup"), 20);
    // From a hit inside A's subtree the search widens to A, then to the root.
    EXPECT_EQ(tag_of_find("A"), 1);
    EXPECT_EQ(tag_of_find("dup"), 10);
    EXPECT_EQ(tag_of_find("dup"), 10);  // the previous hit itself matches first
}

TEST_F(NamedTreeTest, WideningSearchVisitsChildrenNewestFirstInPreOrder) {
    add("P", "", 1);
    add("C1", "P", 2);
    add("C2", "P", 3);
    add("C3", "P", 4);
    add("G", "C1", 21);
    add("G", "C2", 31);
    add("deep", "C3", 40);
    add("G", "deep", 41);
    // Started at P, the pre-order takes C3's subtree first, deep inside it included.
    EXPECT_EQ(tag_of_find("P"), 1);
    EXPECT_EQ(tag_of_find("G"), 41);
    // Started at C1, its own subtree comes first.
    EXPECT_EQ(tag_of_find("C1"), 2);
    EXPECT_EQ(tag_of_find("G"), 21);
    // Started at a leaf with no match below, the search widens to C2's subtree.
    add("leaf", "C2", 32);
    EXPECT_EQ(tag_of_find("leaf"), 32);
    EXPECT_EQ(tag_of_find("G"), 31);
}

TEST_F(NamedTreeTest, AddLeavesCurrentAtTheParent) {
    add("P", "", 1);
    add("c", "P", 2);
    EXPECT_EQ(T::state().CURRENT->NAME, Name16("P"));
    add("d", "", 3);
    EXPECT_EQ(T::state().CURRENT, T::state().FOREST_ROOT.get());
}

TEST_F(NamedTreeTest, RemoveNodeTakesTheSubtreeAndKeepsTheSiblingsInOrder) {
    add("P", "", 1);
    add("c1", "P", 2);
    add("c2", "P", 3);
    add("c3", "P", 4);
    add("g", "c2", 5);
    add("gg", "g", 6);

    EXPECT_EQ(tag_of_find("gg"), 6);  // the next search starts inside the doomed subtree
    T::REMOVE_NODE(Name16("c2"));     // in the middle of the chain
    EXPECT_EQ(retrieve("P").children, (Names{"c3", "c1"}));
    EXPECT_FALSE(retrieve("g").found);
    EXPECT_FALSE(retrieve("gg").found);

    T::REMOVE_NODE(Name16("c3"));  // the head of the chain
    EXPECT_EQ(retrieve("P").children, (Names{"c1"}));
    T::REMOVE_NODE(Name16("c1"));  // the last child
    EXPECT_TRUE(retrieve("P").children.empty());
    add("c4", "P", 7);
    EXPECT_EQ(retrieve("P").children, (Names{"c4"}));

    // The root stays; FINISH_TREE frees the forest.
    T::REMOVE_NODE(Name16("forest_root"));
    EXPECT_TRUE(retrieve("P").found);
}

TEST_F(NamedTreeTest, RemoveOfANodeNullsTheCallersReference) {
    add("P", "", 1);
    add("c", "P", 2);
    T::FIND(Name16("c"));
    T::TREE_NODE* node = T::state().CURRENT;
    T::REMOVE(node);
    EXPECT_EQ(node, nullptr);
    EXPECT_FALSE(retrieve("c").found);
    T::TREE_NODE* root = T::state().FOREST_ROOT.get();
    T::REMOVE(root);  // the whole forest
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(T::state().FOREST_ROOT, nullptr);
}

TEST_F(NamedTreeTest, FinishThenStartGivesTheRootOnly) {
    add("a", "", 1);
    add("b", "a", 2);
    T::FINISH_TREE();
    EXPECT_EQ(T::state().FOREST_ROOT, nullptr);
    EXPECT_EQ(T::state().CURRENT, nullptr);
    T::START_TREE();
    EXPECT_TRUE(retrieve("forest_root").children.empty());
    EXPECT_FALSE(retrieve("a").found);
}

TEST_F(NamedTreeTest, PrintTreeListsNodesDepthFirst) {
    IMAGE_RECORD r;
    r.LOCATION = {1, 2, 3};
    r.WALL_NUMBER = 4;
    r.ORIENTATION = 'Z';
    r.POSITION = 0.5f;
    r.WINDOW_U = {0, 1};
    r.WINDOW_V = {2, 3};
    T::ADD_NODE_TO_TREE(Name16("top"), Name16(""), &r);
    add("k1", "top", 1);
    add("k2", "top", 2);
    add("kk", "k1", 3);
    T::PRINT_TREE(Name16("top"));

    // Free-format items: a real in 15 columns, an integer in 12, a character as it is.
    const std::string Z = "  0.0000000E+00";
    auto line1 = [&](const std::string& name, const std::string& tag) {
        return " " + Name16(name).str() + Z + Z + Z + "           " + tag + " " + Z + Z + Z + Z + Z;
    };
    const Names expected = {
        " top                1.000000       2.000000       3.000000               4Z"
        "  0.5000000      0.0000000E+00   1.000000       2.000000       3.000000    ",
        "    parent:   forest_root     ",
        "    children: k2              k1              ",
        line1("k2", "2"),
        "    parent:   top             ",
        line1("k1", "1"),
        "    parent:   top             ",
        "    children: kk              ",
        line1("kk", "3"),
        "    parent:   k1              ",
    };
    EXPECT_EQ(console_lines(), expected);
}

TEST_F(NamedTreeTest, DeepAndWideTreesNeedNoDeepStack) {
    // A chain 200000 nodes deep and a node with 100000 children.
    const int depth = 200000;
    T::ADD_NODE_TO_TREE(IMAGE_NODE_NAME(0, 1), Name16(""));
    for (int k = 1; k < depth; ++k) {
        T::ADD_NODE_TO_TREE(IMAGE_NODE_NAME(k, k + 1), IMAGE_NODE_NAME(k - 1, k));
    }
    for (int k = 0; k < 100000; ++k) {
        T::ADD_NODE_TO_TREE(IMAGE_NODE_NAME(1, depth + 1 + k), T::ROOT_NAME);
    }
    // A miss from the bottom widens through every level.
    T::FIND(IMAGE_NODE_NAME(depth - 1, depth));
    ASSERT_NE(T::state().CURRENT, nullptr);
    T::FIND(Name16("not there"));
    EXPECT_EQ(T::state().CURRENT, nullptr);
    T::REMOVE_NODE(IMAGE_NODE_NAME(1, 2));  // a subtree almost 200000 deep
    EXPECT_FALSE(retrieve(IMAGE_NODE_NAME(5, 6).str()).found);
    T::REMOVE_NODE(IMAGE_NODE_NAME(0, 1));
    T::FINISH_TREE();  // the wide remainder
    EXPECT_EQ(T::state().FOREST_ROOT, nullptr);

    for (int k = 0; k < 1000000; ++k) L::ADD_SEQUENTIALLY_TO_LIST_END(Name16("n"));
    L::START_LIST();  // a million items freed at once
    EXPECT_EQ(L::state().END_OF_LIST, nullptr);
}

TEST_F(NamedTreeTest, ListWalkReturnsNewestFirstAndIgnoresNamesPushedDuringIt) {
    push_all({"A", "B", "C"});
    L::GO_TO_THE_END_OF_THE_LIST();
    Names seen;
    Name16 n;
    int status = 0;
    for (int guard = 0; guard < 10; ++guard) {
        L::GET_LIST_DATA_AND_STEP_BACK(n, status);
        if (status != 0) break;
        seen.emplace_back(n.trimmed());
        L::ADD_SEQUENTIALLY_TO_LIST_END(Name16("new" + seen.back()));
    }
    EXPECT_EQ(seen, (Names{"C", "B", "A"}));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(n, Name16("A"));  // unchanged by the failing call
    EXPECT_EQ(walk(), (Names{"newA", "newB", "newC", "C", "B", "A"}));
}

TEST_F(NamedTreeTest, ListOperationsWithoutACursor) {
    Name16 n("keep");
    int status = 0;
    L::POP_LIST(n, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(n, Name16("keep"));
    push_all({"A"});  // pushing sets no cursor
    L::STEP_BACK(status);
    EXPECT_EQ(status, 1);
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(status, 1);
    L::REPLACE_CURRENT_ITEM(Name16("Z"), status);
    EXPECT_EQ(status, 1);
    L::DELETE_CURRENT_ITEM(status);
    EXPECT_EQ(status, 1);
    L::PRINT_THE_LIST();
    EXPECT_EQ(walk(), (Names{"A"}));
    // A cursor run past the oldest item is no cursor either.
    L::GO_TO_THE_END_OF_THE_LIST();
    L::STEP_BACK(status);
    EXPECT_EQ(status, 0);
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(status, 1);
}

TEST_F(NamedTreeTest, PopReturnsTheNewestUntilEmpty) {
    push_all({"A", "B"});
    Name16 n;
    int status = 0;
    L::POP_LIST(n, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, Name16("B"));
    L::PUSH_LIST(Name16("C"));
    L::POP_LIST(n, status);
    EXPECT_EQ(n, Name16("C"));
    L::POP_LIST(n, status);
    EXPECT_EQ(n, Name16("A"));
    EXPECT_EQ(status, 0);
    L::POP_LIST(n, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(L::state().END_OF_LIST, nullptr);
}

TEST_F(NamedTreeTest, ReplaceAndDeleteAtTheCursor) {
    push_all({"A", "B", "C", "D"});
    L::GO_TO_THE_END_OF_THE_LIST();
    int status = 0;
    L::STEP_BACK(status);  // at C
    L::REPLACE_CURRENT_ITEM(Name16("c"), status);
    EXPECT_EQ(status, 0);
    L::DELETE_CURRENT_ITEM(status);  // the cursor moves to B
    EXPECT_EQ(status, 0);
    Name16 n;
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(n, Name16("B"));
    L::STEP_BACK(status);
    L::DELETE_CURRENT_ITEM(status);  // A, the oldest: no cursor left
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(walk(), (Names{"D", "B"}));

    L::GO_TO_THE_END_OF_THE_LIST();
    L::DELETE_CURRENT_ITEM(status);  // the newest: the end moves down
    EXPECT_EQ(walk(), (Names{"B"}));
    L::GO_TO_THE_END_OF_THE_LIST();
    L::DELETE_CURRENT_ITEM(status);
    EXPECT_EQ(L::state().END_OF_LIST, nullptr);
    EXPECT_EQ(L::state().CURRENT_LIST_ITEM, nullptr);
}

TEST_F(NamedTreeTest, PushKeepsTheCursorValid) {
    push_all({"A", "B"});
    int status = 0;
    Name16 n;
    // Cursor at the newest item: the pushed item becomes the one above it.
    L::GO_TO_THE_END_OF_THE_LIST();
    L::PUSH_LIST(Name16("C"));
    EXPECT_EQ(L::state().LIST_ITEM_BELOW, L::state().END_OF_LIST.get());
    L::DELETE_CURRENT_ITEM(status);  // deletes B, not C
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(n, Name16("A"));
    EXPECT_EQ(walk(), (Names{"C", "A"}));

    // Cursor in the middle: it stays there.
    push_all({"D"});
    L::GO_TO_THE_END_OF_THE_LIST();
    L::STEP_BACK(status);  // at C
    L::ADD_TO_THE_END_OF_THE_LIST(Name16("E"));
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(n, Name16("C"));
    L::DELETE_CURRENT_ITEM(status);
    EXPECT_EQ(walk(), (Names{"E", "D", "A"}));
}

TEST_F(NamedTreeTest, DeleteAfterPushesInSequenceRemovesOnlyTheCursorItem) {
    push_all({"A", "B"});
    L::GO_TO_THE_END_OF_THE_LIST();  // at B, newest
    push_all({"C", "D"});            // cursor untouched, no longer the newest
    int status = 0;
    L::DELETE_CURRENT_ITEM(status);
    EXPECT_EQ(status, 0);
    Name16 n;
    L::GET_CURRENT_ITEM(n, status);
    EXPECT_EQ(n, Name16("A"));
    EXPECT_EQ(walk(), (Names{"D", "C", "A"}));
}

}  // namespace
