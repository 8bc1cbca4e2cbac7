// The merges of profile records. Lists are values, not records: a list replaces whole, but an empty [] in
// place of a record is that record written empty.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

// Fields of `fresh` replace those of `stored`, records merge one level down, and fields that `fresh` lacks
// stay.
void merge_records(const Value& stored, const Value& fresh);

// The scene's fields of `stored` become those of `fresh` (a field that `fresh` lacks goes), after a plain
// merge of the whole of `fresh`; fields outside the tree stay.
void merge_at_scene(const Value& stored, const Value& fresh, const Value& tree);

}  // namespace vuvodez
