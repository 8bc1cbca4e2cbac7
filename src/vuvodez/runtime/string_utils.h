// The facade's `Utils`: tools for byte strings and URLs. `trim` and the other plain tools are in core/text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vuvodez {

class Exports;
class Sdk;
class Value;

// The non-empty runs between separators. Every byte of `separators` is one; "%" escapes the byte after it.
std::vector<std::string> split_string(std::string_view text, std::string_view separators = " ");

// Unlike `ends_with`, an empty suffix matches only an empty text.
bool end_with(std::string_view text, std::string_view suffix);

// The text without that prefix or suffix, if it has it.
std::string_view trim_start(std::string_view text, std::string_view prefix);
std::string_view trim_end(std::string_view text, std::string_view suffix);

// Inserts before the byte at `position`, counted from 1; appends when there is no such byte.
std::string string_insert(std::string_view text, std::string_view insertion, int64_t position);

// Adds key=value, unescaped, to the query, which stands before the fragment.
std::string url_append_params(std::string_view url, std::string_view key, std::string_view value);

// The URL without query and fragment, and without its scheme if that is http, https or file.
std::string url_clipping(std::string_view url);

// The number of entries; a gap in a list is none. An Error for anything but a table.
size_t table_size(const Value& table);

void describe_string_utils(Sdk& sdk, Exports& facade);
// `split_string` and `start_with`, which `vuvodez_utils` offers as well.
void describe_shared_string_utils(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
