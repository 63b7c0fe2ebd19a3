// Names of the image tree's nodes: the level in columns 1-8 and the sequence number in
// columns 9-16, each right-justified (the layout 2I8).
#include "images/image_record.h"

#include <charconv>
#include <string_view>

#include "io/records.h"

Name16 IMAGE_NODE_NAME(int level, int sequence) {
    return Name16(RECORDS::FMT_I(level, 8) + RECORDS::FMT_I(sequence, 8));
}

namespace {

// An I8 input field: blanks are ignored; anything else that is not an integer gives 0.
int read_i8(std::string_view field) {
    char digits[9];
    std::size_t n = 0;
    for (char c : field) {
        if (c != ' ') digits[n++] = c;
    }
    if (n == 0) return 0;
    const char* first = digits;
    if (*first == '+') ++first;
    int value = 0;
    const auto res = std::from_chars(first, digits + n, value);
    if (res.ec != std::errc() || res.ptr != digits + n) return 0;
    return value;
}

}  // namespace

int IMAGE_NODE_LEVEL(const Name16& name) {
    return read_i8(name.columns(1, 8));
}

int IMAGE_NODE_SEQUENCE(const Name16& name) {
    return read_i8(name.columns(9, 16));
}
