// Work made of numbered items (receiver blocks, transmitter positions) that other processes
// of the same run may compute.
//
// Every process of a run reaches the same calls with the same items. An item may be
// computed on any process; only the first process writes what the items leave, in item
// order, exactly as a one-process run writes it. Without an installed sharing every item
// is computed here, in order, each written as soon as it is computed.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

namespace WORK_SHARING {

struct ITEM_WORK {
    // Computes item i (1-based) on this process; true when it ended in a fatal stop (whose
    // console lines it keeps for commit).
    std::function<bool(int)> compute;
    // What item i, just computed here, leaves to be written, as bytes that can travel.
    std::function<std::string(int)> pack;
    // Puts back the bytes of item i as though the item had just been computed here.
    std::function<void(int, const std::string&)> unpack;
    // Writes what item i leaves (files, console); rethrows the fatal stop of a failed item.
    std::function<void(int)> commit;
};

// How a run shares items between its processes.
class SHARING {
  public:
    virtual ~SHARING() = default;
    // Computes items 1 to count (some here, some elsewhere) and, on the first process,
    // commits them in order up to the first failed one. Every process returns together;
    // a stop anywhere (a failed item, an error while writing) stops every process.
    virtual void RUN(int count, const ITEM_WORK& work) = 0;
    // Number of processes that share the items.
    virtual int PROCESSES() const = 0;
};

// Installs the sharing of this run (nullptr: every item is computed here).
void INSTALL(SHARING* sharing);

// Runs the items through the installed sharing. Items run inside an item (the receiver
// loop of one transmitter position) stay on the process that computes the outer item.
void RUN_ITEMS(int count, const ITEM_WORK& work);
// Every item here, in order, each committed as soon as it is computed.
void RUN_LOCALLY(int count, const ITEM_WORK& work);
// Number of processes that share the items (1 without a sharing).
int PROCESSES();

// The bytes of an item: plain values and texts one after the other, read back in the same
// order by the same program.
class PACKED {
  public:
    PACKED() = default;
    explicit PACKED(const std::string& bytes) : bytes_(bytes) {}
    template <class T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    void put_text(const std::string& text) {
        put(std::uint64_t(text.size()));
        bytes_ += text;
    }
    template <class T>
    T get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        take(&value, sizeof(T));
        return value;
    }
    std::string get_text() {
        const std::size_t size = std::size_t(get<std::uint64_t>());
        std::string text(size, '\0');
        take(text.data(), size);
        return text;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    void take(void* to, std::size_t size) {
        if (size > bytes_.size() - read_) size = bytes_.size() - read_;
        std::memcpy(to, bytes_.data() + read_, size);
        read_ += size;
    }
    std::string bytes_;
    std::size_t read_ = 0;
};

}  // namespace WORK_SHARING
