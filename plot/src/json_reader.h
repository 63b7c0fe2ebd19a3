// A small strict JSON reader, for the run manifest "wavix-run.json".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavix_plot {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;                            // an array's
    std::vector<JsonMember> members;  // an object's, in file order

    // The member of that name, nothing when this is no object or has no such member.
    const JsonValue* member(std::string_view name) const;
};

// One name and value of an object (a struct of its own: a vector of pairs would need the
// value type complete where it is declared).
struct JsonMember {
    std::string name;
    JsonValue value;
};

// Parses a whole JSON document; throws MalformedFile naming `display_name` and the line.
JsonValue parse_json(std::string_view text, const std::string& display_name);

// Reads and parses a file (the checks of read_text_lines apply, but lines may be as long as
// the file).
JsonValue read_json_file(const std::filesystem::path& path, const std::string& display_name);

}  // namespace wavix_plot
