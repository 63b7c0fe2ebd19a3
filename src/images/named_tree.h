// Two small generic containers: a forest of named nodes that each own one image record,
// and a stack of names with a cursor.
//
// Ownership: a node owns its newest child (FIRST_CHILD) and its next older sibling
// (NEXT_SIBLING); the list's newest item owns the item below it. Every walk, search and
// release is a loop, never a recursion, so that a tree thousands of levels deep or a list
// of millions of names cannot exhaust the stack.
//
// The image tree of a run is kept in the flat store of images/image_tree.h, which follows
// the same creation order, names and parent links; these containers keep their own search
// behaviour and serve whoever wants a tree of images by name.
#pragma once

#include <memory>
#include <vector>

#include "images/image_record.h"
#include "io/fixed_text.h"

namespace TREE_DATA_STRUCTURE {

struct TREE_NODE {
    Name16 NAME;
    std::unique_ptr<IMAGE_RECORD> DATA;       // allocated with the node
    TREE_NODE* PARENT = nullptr;              // null only for the root
    std::unique_ptr<TREE_NODE> NEXT_SIBLING;  // the next older child of the same parent
    std::unique_ptr<TREE_NODE> FIRST_CHILD;   // the newest child

    TREE_NODE() = default;
    TREE_NODE(const TREE_NODE&) = delete;
    TREE_NODE& operator=(const TREE_NODE&) = delete;
    // Releases the whole subtree and the older siblings owned through this node, without
    // recursion.
    ~TREE_NODE();
};

struct State {
    std::unique_ptr<TREE_NODE> FOREST_ROOT;
    TREE_NODE* CURRENT = nullptr;  // node of the last search, where the next one starts
    std::vector<Name16> NAMES;     // children's names of the last RETRIEVE
};

State& state();
// Frees the forest and the names.
void reset();

inline const Name16 ROOT_NAME{"forest_root"};

// Creates the root (named "forest_root") and an empty NAMES; CURRENT := root. An earlier
// forest is released.
void START_TREE();
// CURRENT := the first node named NAME in a search that starts at CURRENT (or the root)
// and widens to the parent's subtree, the grandparent's and so on; null when none.
void FIND(const Name16& name);
// Adds NAME as the newest child of PARENT_NAME (of the root when PARENT_NAME is blank or
// not in the tree; the latter is reported on the console). data, when given, is copied
// into the node's record. CURRENT is left at the parent.
void ADD_NODE_TO_TREE(const Name16& name, const Name16& parent_name,
                      const IMAGE_RECORD* data = nullptr);
// data_ref := the node's own record, parent_name := its parent's name, children := its
// children's names newest first (valid until the next RETRIEVE). Not found: null, blanks
// and null. The root has no parent: its parent name is blank.
void RETRIEVE(const Name16& name, IMAGE_RECORD*& data_ref, Name16& parent_name,
              const std::vector<Name16>*& children);
// Copy of the node's record and its parent's name. A name not in the tree leaves image
// unchanged and gives a blank parent name.
void GET_IMAGE_FROM_TREE(const Name16& name, IMAGE_RECORD& image, Name16& parent_name);
// Frees node and its whole subtree, unlinking it from its parent; node becomes null.
// Removing the root frees the whole forest.
void REMOVE(TREE_NODE*& node);
// Removes the named node and its subtree; nothing happens for a name not in the tree or
// for the root, which only FINISH_TREE frees.
void REMOVE_NODE(const Name16& name);
// Console listing of the named node and of all its descendants, depth first.
void PRINT_TREE(const Name16& name);
// Frees the whole forest and NAMES; START_TREE must be called before the next use.
void FINISH_TREE();

}  // namespace TREE_DATA_STRUCTURE

namespace NAME_LIST {

struct LIST_ITEM {
    Name16 NAME;
    std::unique_ptr<LIST_ITEM> BELOW;  // the item added just before this one

    LIST_ITEM() = default;
    LIST_ITEM(const LIST_ITEM&) = delete;
    LIST_ITEM& operator=(const LIST_ITEM&) = delete;
    // Releases every item below without recursion.
    ~LIST_ITEM();
};

struct State {
    std::unique_ptr<LIST_ITEM> END_OF_LIST;  // the newest item
    LIST_ITEM* CURRENT_LIST_ITEM = nullptr;  // the cursor
    LIST_ITEM* LIST_ITEM_BELOW = nullptr;    // the item whose BELOW is the cursor
};

State& state();
void reset();

// Status arguments: 0 = done, 1 = there is no current item.
void START_LIST();
void ADD_SEQUENTIALLY_TO_LIST_END(const Name16& name);
void ADD_TO_THE_END_OF_THE_LIST(const Name16& name);
void PUSH_LIST(const Name16& name);
void GO_TO_THE_END_OF_THE_LIST();
void STEP_BACK(int& status);
void GET_CURRENT_ITEM(Name16& name, int& status);
void GET_LIST_DATA_AND_STEP_BACK(Name16& name, int& status);
void REPLACE_CURRENT_ITEM(const Name16& name, int& status);
void DELETE_CURRENT_ITEM(int& status);
void POP_LIST(Name16& name, int& status);
void PRINT_THE_LIST();

}  // namespace NAME_LIST
