#include "images/named_tree.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "io/console.h"
#include "io/records.h"

namespace TREE_DATA_STRUCTURE {

namespace {

// Releases a first-child/next-sibling tree in constant stack space: a node whose first
// child is set is rotated below that child, a node without children is freed, so every
// node is destroyed with both its links already empty.
void release_chain(std::unique_ptr<TREE_NODE> top) {
    while (top) {
        if (top->FIRST_CHILD) {
            std::unique_ptr<TREE_NODE> child = std::move(top->FIRST_CHILD);
            top->FIRST_CHILD = std::move(child->NEXT_SIBLING);
            child->NEXT_SIBLING = std::move(top);
            top = std::move(child);
        } else {
            std::unique_ptr<TREE_NODE> next = std::move(top->NEXT_SIBLING);
            top = std::move(next);
        }
    }
}

// Pre-order search of the subtree of top (children newest first, each child's subtree
// before the next child), leaving out the subtree of skip, which was searched already.
TREE_NODE* search_subtree(TREE_NODE* top, const Name16& name, const TREE_NODE* skip) {
    TREE_NODE* node = top;
    while (true) {
        if (node != skip) {
            if (node->NAME == name) return node;
            if (node->FIRST_CHILD) {
                node = node->FIRST_CHILD.get();
                continue;
            }
        }
        while (node != top && !node->NEXT_SIBLING) node = node->PARENT;
        if (node == top) return nullptr;
        node = node->NEXT_SIBLING.get();
    }
}

bool lies_in_subtree(const TREE_NODE* node, const TREE_NODE* top) {
    for (; node; node = node->PARENT) {
        if (node == top) return true;
    }
    return false;
}

}  // namespace

TREE_NODE::~TREE_NODE() {
    release_chain(std::move(FIRST_CHILD));
    release_chain(std::move(NEXT_SIBLING));
}

State& state() {
    static State s;
    return s;
}

void reset() {
    FINISH_TREE();
}

void START_TREE() {
    State& s = state();
    auto root = std::make_unique<TREE_NODE>();
    root->NAME = ROOT_NAME;
    root->DATA = std::make_unique<IMAGE_RECORD>();
    s.FOREST_ROOT = std::move(root);
    s.CURRENT = s.FOREST_ROOT.get();
    s.NAMES.clear();
}

void FIND(const Name16& name) {
    State& s = state();
    TREE_NODE* start = s.CURRENT ? s.CURRENT : s.FOREST_ROOT.get();
    s.CURRENT = nullptr;
    // Search the subtree of the start, then widen to its parent's subtree, and so on.
    const TREE_NODE* searched = nullptr;
    for (TREE_NODE* top = start; top; top = top->PARENT) {
        if (TREE_NODE* hit = search_subtree(top, name, searched)) {
            s.CURRENT = hit;
            return;
        }
        searched = top;
    }
}

void ADD_NODE_TO_TREE(const Name16& name, const Name16& parent_name, const IMAGE_RECORD* data) {
    State& s = state();
    if (!s.FOREST_ROOT) START_TREE();
    auto node = std::make_unique<TREE_NODE>();
    node->NAME = name;
    node->DATA = data ? std::make_unique<IMAGE_RECORD>(*data) : std::make_unique<IMAGE_RECORD>();

    TREE_NODE* parent = s.FOREST_ROOT.get();
    if (!parent_name.is_blank()) {
        FIND(parent_name);
        if (s.CURRENT) {
            parent = s.CURRENT;
        } else {
            CONSOLE::console().line(RECORDS::FREE("no parent ", parent_name, " found for ", name));
        }
    }
    s.CURRENT = parent;

    node->PARENT = parent;
    node->NEXT_SIBLING = std::move(parent->FIRST_CHILD);
    parent->FIRST_CHILD = std::move(node);
}

void RETRIEVE(const Name16& name, IMAGE_RECORD*& data_ref, Name16& parent_name,
              const std::vector<Name16>*& children) {
    State& s = state();
    FIND(name);
    if (!s.CURRENT) {
        data_ref = nullptr;
        parent_name = Name16();
        children = nullptr;
        return;
    }
    const TREE_NODE* node = s.CURRENT;
    data_ref = node->DATA.get();
    parent_name = node->PARENT ? node->PARENT->NAME : Name16();
    std::size_t count = 0;
    for (const TREE_NODE* c = node->FIRST_CHILD.get(); c; c = c->NEXT_SIBLING.get()) ++count;
    s.NAMES.assign(count, Name16());
    std::size_t k = 0;
    for (const TREE_NODE* c = node->FIRST_CHILD.get(); c; c = c->NEXT_SIBLING.get()) {
        s.NAMES[k++] = c->NAME;
    }
    children = &s.NAMES;
}

void GET_IMAGE_FROM_TREE(const Name16& name, IMAGE_RECORD& image, Name16& parent_name) {
    IMAGE_RECORD* data = nullptr;
    const std::vector<Name16>* children = nullptr;
    RETRIEVE(name, data, parent_name, children);
    if (data) image = *data;
}

void REMOVE(TREE_NODE*& node) {
    if (!node) return;
    State& s = state();
    std::unique_ptr<TREE_NODE> owned;
    TREE_NODE* parent = node->PARENT;
    if (!parent) {
        if (node != s.FOREST_ROOT.get()) return;  // not a node of this tree
        owned = std::move(s.FOREST_ROOT);
    } else {
        // The slot that owns the node: the parent's FIRST_CHILD or an older sibling's
        // NEXT_SIBLING. Unlinking it keeps the rest of the chain.
        std::unique_ptr<TREE_NODE>* slot = &parent->FIRST_CHILD;
        while (*slot && slot->get() != node) slot = &(*slot)->NEXT_SIBLING;
        if (!*slot) return;
        owned = std::move(*slot);
        *slot = std::move(owned->NEXT_SIBLING);
    }
    // The next search must not start inside the freed subtree.
    if (lies_in_subtree(s.CURRENT, owned.get())) s.CURRENT = parent;
    owned.reset();
    node = nullptr;
}

void REMOVE_NODE(const Name16& name) {
    FIND(name);
    TREE_NODE* node = state().CURRENT;
    if (!node || !node->PARENT) return;
    REMOVE(node);
}

void PRINT_TREE(const Name16& name) {
    // Depth first with a stack of names instead of a recursion; each name is looked up
    // as it comes, exactly as a recursive listing would do. A node already listed is not
    // expanded again (a child that bears its ancestor's name would otherwise loop).
    std::vector<Name16> pending{name};
    std::unordered_set<const IMAGE_RECORD*> listed;
    while (!pending.empty()) {
        const Name16 n = pending.back();
        pending.pop_back();
        IMAGE_RECORD* data = nullptr;
        Name16 parent_name;
        const std::vector<Name16>* children = nullptr;
        RETRIEVE(n, data, parent_name, children);
        if (!data || !listed.insert(data).second) continue;
        const IMAGE_RECORD& r = *data;
        CONSOLE::console().line(RECORDS::FREE(n, r.LOCATION.x, r.LOCATION.y, r.LOCATION.z,
                                              r.WALL_NUMBER, std::string_view(&r.ORIENTATION, 1),
                                              r.POSITION, r.WINDOW_U[0], r.WINDOW_U[1],
                                              r.WINDOW_V[0], r.WINDOW_V[1]));
        CONSOLE::console().line(RECORDS::FREE("   parent:   ", parent_name));
        if (!children->empty()) {
            std::string line = RECORDS::FREE("   children: ");
            for (const Name16& c : *children) line += c.view();
            CONSOLE::console().line(line);
        }
        for (auto it = children->rbegin(); it != children->rend(); ++it) pending.push_back(*it);
    }
}

void FINISH_TREE() {
    State& s = state();
    s.FOREST_ROOT.reset();
    s.CURRENT = nullptr;
    std::vector<Name16>().swap(s.NAMES);
}

}  // namespace TREE_DATA_STRUCTURE

namespace NAME_LIST {

LIST_ITEM::~LIST_ITEM() {
    std::unique_ptr<LIST_ITEM> p = std::move(BELOW);
    while (p) p = std::move(p->BELOW);
}

State& state() {
    static State s;
    return s;
}

void reset() {
    START_LIST();
}

void START_LIST() {
    State& s = state();
    s.END_OF_LIST.reset();
    s.CURRENT_LIST_ITEM = nullptr;
    s.LIST_ITEM_BELOW = nullptr;
}

void ADD_SEQUENTIALLY_TO_LIST_END(const Name16& name) {
    State& s = state();
    auto item = std::make_unique<LIST_ITEM>();
    item->NAME = name;
    item->BELOW = std::move(s.END_OF_LIST);
    s.END_OF_LIST = std::move(item);
}

void ADD_TO_THE_END_OF_THE_LIST(const Name16& name) {
    State& s = state();
    LIST_ITEM* cursor = s.CURRENT_LIST_ITEM;
    LIST_ITEM* below = s.LIST_ITEM_BELOW;
    ADD_SEQUENTIALLY_TO_LIST_END(name);
    s.CURRENT_LIST_ITEM = cursor;
    s.LIST_ITEM_BELOW = below ? below : s.END_OF_LIST.get();
}

void PUSH_LIST(const Name16& name) {
    ADD_TO_THE_END_OF_THE_LIST(name);
}

void GO_TO_THE_END_OF_THE_LIST() {
    State& s = state();
    s.CURRENT_LIST_ITEM = s.END_OF_LIST.get();
    s.LIST_ITEM_BELOW = nullptr;
}

void STEP_BACK(int& status) {
    State& s = state();
    if (!s.CURRENT_LIST_ITEM) {
        status = 1;
        return;
    }
    status = 0;
    s.LIST_ITEM_BELOW = s.CURRENT_LIST_ITEM;
    s.CURRENT_LIST_ITEM = s.CURRENT_LIST_ITEM->BELOW.get();
}

void GET_CURRENT_ITEM(Name16& name, int& status) {
    const State& s = state();
    if (!s.CURRENT_LIST_ITEM) {
        status = 1;
        return;
    }
    name = s.CURRENT_LIST_ITEM->NAME;
    status = 0;
}

void GET_LIST_DATA_AND_STEP_BACK(Name16& name, int& status) {
    GET_CURRENT_ITEM(name, status);
    if (status == 0) STEP_BACK(status);
}

void REPLACE_CURRENT_ITEM(const Name16& name, int& status) {
    State& s = state();
    if (!s.CURRENT_LIST_ITEM) {
        status = 1;
        return;
    }
    s.CURRENT_LIST_ITEM->NAME = name;
    status = 0;
}

void DELETE_CURRENT_ITEM(int& status) {
    State& s = state();
    LIST_ITEM* cursor = s.CURRENT_LIST_ITEM;
    if (!cursor) {
        status = 1;
        return;
    }
    status = 0;
    // The link that owns the cursor's item: normally the item above it, or the end of
    // the list when the cursor is the newest item. Names pushed in sequence after the
    // cursor was placed lie above it; then the owner is found by a walk from the end.
    LIST_ITEM* above = s.LIST_ITEM_BELOW;
    if (!(above && above->BELOW.get() == cursor)) {
        above = nullptr;
        if (s.END_OF_LIST.get() != cursor) {
            for (LIST_ITEM* i = s.END_OF_LIST.get(); i; i = i->BELOW.get()) {
                if (i->BELOW.get() == cursor) {
                    above = i;
                    break;
                }
            }
        }
    }
    std::unique_ptr<LIST_ITEM>& owner = above ? above->BELOW : s.END_OF_LIST;
    std::unique_ptr<LIST_ITEM> doomed = std::move(owner);
    owner = std::move(doomed->BELOW);
    s.CURRENT_LIST_ITEM = owner.get();
    s.LIST_ITEM_BELOW = above;
}

void POP_LIST(Name16& name, int& status) {
    status = 0;
    GO_TO_THE_END_OF_THE_LIST();
    GET_CURRENT_ITEM(name, status);
    DELETE_CURRENT_ITEM(status);
}

void PRINT_THE_LIST() {}

}  // namespace NAME_LIST
