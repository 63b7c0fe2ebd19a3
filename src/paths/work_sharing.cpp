#include "paths/work_sharing.h"

#include "io/interrupts.h"

namespace WORK_SHARING {

namespace {
SHARING* installed = nullptr;
bool inside_item = false;  // items are only shared at the outermost level
}  // namespace

void INSTALL(SHARING* sharing) {
    installed = sharing;
}

void RUN_LOCALLY(int count, const ITEM_WORK& work) {
    for (int i = 1; i <= count; ++i) {
        work.compute(i);
        if (INTERRUPTS::REQUESTED()) return;  // an item cut short is not written
        work.commit(i);
    }
}

int PROCESSES() {
    return installed ? installed->PROCESSES() : 1;
}

void RUN_ITEMS(int count, const ITEM_WORK& work) {
    if (!installed || inside_item) {
        RUN_LOCALLY(count, work);
        return;
    }
    // The items' own inner items are computed where the item is.
    ITEM_WORK nested = work;
    nested.compute = [&work](int i) {
        inside_item = true;
        try {
            const bool failed = work.compute(i);
            inside_item = false;
            return failed;
        } catch (...) {
            inside_item = false;
            throw;
        }
    };
    installed->RUN(count, nested);
}

}  // namespace WORK_SHARING
