/*
 * Compares and merges nested tables, checks metric names and runs callbacks so that their
 * exceptions end up in the log. Comparison and merging both walk tables recursively, remember the
 * tables on the current path to survive cycles, and stop at kMaxDepth. ApmUtils offers these to
 * the bridge, and its log lines pass arguments through the masking first.
 */
#include "vuvodez/apm/common/utils.h"

#include <algorithm>
#include <exception>
#include <set>
#include <vector>

#include "vuvodez/apm/common/tb_utils.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/string_utils.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_utils";

bool is_name_start(char c) { return is_alpha(c) || c == '_' || c == ':'; }

// Int and double are one type, and so are list and map (an empty table is both).
bool same_type(const Value& a, const Value& b) { return apm_type_name(a) == apm_type_name(b); }

// The tables now being compared, from the root down to the current pair, for each side. Entries
// are erased on the way out, so a table that is shared by two branches, without a cycle, is
// compared in both.
struct Marks {
  std::set<const void*> actual;
  std::set<const void*> expected;
};

bool equals(const Value& actual, const Value& expected, std::optional<double> margin, Marks& marks,
            int depth) {
  if (actual == expected) return true;
  if (!same_type(actual, expected)) return false;
  if (actual.is_number()) {
    // Without a margin, or with a negative one, numbers must be equal by the first test. With a
    // margin of 0.5, 10 and 10.4 are equal and 10 and 11 are not.
    if (!margin || *margin < 0) return false;
    return std::abs(actual.number_or(0) - expected.number_or(0)) <= *margin;
  }
  if (!actual.is_table()) return false;
  if (depth >= kMaxDepth) return false;
  const bool actual_marked = marks.actual.contains(actual.identity());
  const bool expected_marked = marks.expected.contains(expected.identity());
  // Coming back to a table of the path ends the descent, or a cycle would recurse until the depth
  // limit. It counts as equal only when both sides come back at the same point.
  if (actual_marked) return expected_marked;
  if (expected_marked) return false;
  marks.actual.insert(actual.identity());
  marks.expected.insert(expected.identity());
  bool equal = true;
  for (const auto& [key, value] : actual.entries()) {
    if (!equals(value, expected.get(key), margin, marks, depth + 1)) {
      equal = false;
      break;
    }
  }
  // The first pass sees only the keys of actual. This one finds keys that expected has alone:
  // {a=1} against {a=1, b=2} passes the first and fails here.
  if (equal) {
    for (const auto& entry : expected.entries()) {
      if (actual.get(entry.key).is_nil()) {
        equal = false;
        break;
      }
    }
  }
  // The loops break instead of returning so that a mismatch also reaches these two lines and
  // leaves no stale marks.
  marks.actual.erase(actual.identity());
  marks.expected.erase(expected.identity());
  return equal;
}

}  // namespace

std::string_view apm_type_name(const Value& value) {
  if (value.is_nil()) return "nil";
  if (value.is_bool()) return "boolean";
  if (value.is_number()) return "number";
  if (value.is_text()) return "string";
  if (value.is_table()) return "table";
  return "function";
}

// Accepts a letter, "_" or ":" first and digits too after that: "a:b_1" passes, "1a" and the empty
// text do not.
bool is_metric_name_valid(const Value& name) {
  if (!name.is_text() || name.text().empty()) return false;
  const std::string_view text = name.text();
  if (!is_name_start(text[0])) return false;
  for (char c : text.substr(1)) {
    if (!is_name_start(c) && !is_digit(c)) return false;
  }
  return true;
}

bool is_table_equals(const Value& actual, const Value& expected, std::optional<double> margin) {
  Marks marks;
  return equals(actual, expected, margin, marks, 0);
}

// Values of advanced win over those of base, and nested tables are merged: {a={x=1}} with
// {a={y=2}} gives {a={x=1, y=2}}. When one side is nil the other is returned itself, not a copy.
// When either is not a table, base's value comes back unmerged.
Value ApmUtils::merge_table(const Value& base, const Value& advanced, bool replacing) {
  if (base.is_nil()) return advanced;
  if (advanced.is_nil()) return base;
  const Value target = replacing ? base : deep_copy(base);
  if (!target.is_table() || !advanced.is_table()) return target;
  std::vector<const void*> path;
  // The deep copy already owns its nested tables, so they may be changed in place; when replacing,
  // base's own nested tables may not.
  merge_into(target, advanced, !replacing, path);
  return target;
}

void ApmUtils::merge_into(const Value& target, const Value& advanced, bool owns_nested,
                          std::vector<const void*>& path) {
  // Returns before the push, so the push and pop below stay paired. The target keeps what it had
  // at this level.
  if (path.size() >= static_cast<size_t>(kMaxDepth)) {
    return use<Log>().error(kTag, "table merging error: nesting is deeper than ", kMaxDepth);
  }
  path.push_back(advanced.identity());
  for (const auto& [key, value] : advanced.entries()) {
    const Value old = target.get(key);
    if (old.is_nil()) {
      target.put(key, value);
    } else if (!same_type(old, value)) {
      // On a type conflict the old value stays and the merge goes on with the next key.
      use<Log>().error(kTag, "table merging error: types of ", to_text(key), " are ", apm_type_name(value),
                       " and ", apm_type_name(old));
    } else if (!old.is_table()) {
      target.put(key, value);
    } else if (std::find(path.begin(), path.end(), value.identity()) != path.end()) {
      // A table that holds itself would merge without end: it is taken as it stands.
      target.put(key, value);
    } else {
      // A nested table of the caller's is never changed in place: it merges into a copy, once.
      const Value nested = owns_nested ? old : deep_copy(old);
      // Whichever way nested was obtained, its whole subtree is a copy by now, so the recursion
      // passes true and copies nothing again.
      merge_into(nested, value, true, path);
      target.put(key, nested);
    }
  }
  path.pop_back();
}

void ApmUtils::log_failure(const Value& args, std::string_view error) {
  Log& log = use<Log>();
  // Asked first so that a filtered line does not cost the masking and rendering of the arguments.
  if (!log.passes(LogLevel::kError, kTag)) return;
  // The arguments may hold the token or another secret: render them only through the one masking.
  const Value masked = mask_secrets(args);
  const std::string rendered = masked.is_table() ? table_tostring(masked) : to_text(masked);
  log.error(kTag, "Executing function error. Args: ", rendered, ". Error: ", error, ". Traceback:\n",
            use<TbUtils>().get_traceback_info());
}

Values ApmUtils::exec(const Callback& function, const Value& args) {
  if (!function) return {};
  Values results;
  const bool ok = exec_step(
      [&] {
        // Nil calls the function without arguments, and a non-empty list is spread, so {1, 2}
        // becomes two arguments. Anything else, an empty table or a map included, is passed as one
        // argument.
        if (args.is_nil()) {
          results = function.apply({});
        } else if (args.is_table() && args.is_list() && !args.empty()) {
          const Values items = Values::of(args);
          results = function.apply(items);
        } else {
          results = function(args);
        }
      },
      args);
  // A failed call gives no values, just like a function that returns none; only the log tells them
  // apart.
  return ok ? results : Values();
}

// Catches what derives from std::exception, logs it with args and answers false. Anything else
// thrown passes through to the caller.
bool ApmUtils::exec_step(const std::function<void()>& step, const Value& args) {
  try {
    step();
    return true;
  } catch (const std::exception& error) {
    log_failure(args, error.what());
  }
  return false;
}

void ApmUtils::describe(Exports& exports) {
  exports.function("table_tostring", [](const Value& table) { return table_tostring(table); });
  exports.function("table_size",
                   [](const Value& table) { return static_cast<int64_t>(vuvodez::table_size(table)); });
  exports.function("merge_table", [this](const Value& base, const Value& advanced, const Value& replacing) {
    return merge_table(base, advanced, replacing.truthy());
  });
  exports.function("exec", [this](const Value& function, const Value& args) {
    // A value that is not a callback gives no values and logs nothing.
    return function.is_callback() ? exec(function.callback(), args) : Values();
  });
  exports.function("is_table_equals",
                   [](const Value& actual, const Value& expected, const Value&,
                      std::optional<double> margin) { return is_table_equals(actual, expected, margin); });
  exports.function("is_metric_name_valid", [](const Value& name) { return is_metric_name_valid(name); });
}

}  // namespace vuvodez
