#!/usr/bin/env bash
# The examples of the README and of the integration guide are cut from the sample game. Each block that follows
# a line "<!-- cut from examples/FILE -->" must still stand in FILE: its lines, without indentation, appear there
# in the same order (other lines may come between). A line "// ..." marks a cut and is not looked for.
#
# The guide's table of error codes names every code table of runtime/constants.h with its first and last code.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
failed=0

trimmed() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$@"; }

# check_cuts DOC: every cut block of DOC, which must hold at least one.
check_cuts() {
  local doc=$1 source blocks=0 block missing=0
  while IFS= read -r source; do
    blocks=$((blocks + 1))
    block=$(mktemp)
    awk -v n="$blocks" '
      /^<!-- cut from examples\/[^ ]+ -->$/ { ++seen; next }
      seen == n && !inside && /^```/ { inside = 1; next }
      seen == n && inside && /^```/ { exit }
      seen == n && inside { print }
    ' "$root/$doc" | trimmed | grep -v -e '^$' -e '^// \.\.\.$' >"$block" || true
    if ! awk 'NR == FNR { want[++wanted] = $0; next } at < wanted && $0 == want[at + 1] { ++at }
              END { if (at < wanted) { print want[at + 1]; exit 1 } }' "$block" <(trimmed "$root/$source") \
        >"$block.missing"; then
      echo "$doc, example $blocks: not in $source: $(cat "$block.missing")" >&2
      missing=1
    fi
    rm -f "$block" "$block.missing"
  done < <(sed -n 's/^<!-- cut from \(examples\/[^ ]*\) -->$/\1/p' "$root/$doc")
  if ((blocks == 0)); then
    echo "$doc holds no example cut from the sample game" >&2
    missing=1
  fi
  if ((missing)); then
    failed=1
  else
    echo "all $blocks examples of $doc stand in the sample game"
  fi
}

# "NAME FIRST to LAST" for each table of integer codes in the header; "NAME FIRST" for a table of one code.
code_tables() {
  awk '
    /^namespace [A-Za-z_0-9]+ \{$/ && $2 != "vuvodez" { table = $2; n = 0; next }
    table != "" && /^inline constexpr int [A-Za-z_0-9]+ = [0-9]+;$/ {
      code = $NF + 0
      if (n == 0 || code < first) first = code
      if (n == 0 || code > last) last = code
      ++n
    }
    table != "" && /^}/ {
      if (n == 1) print table, first
      if (n > 1) print table, first, "to", last
      table = ""
    }
  ' "$root/src/vuvodez/runtime/constants.h" | sort
}

# The same from the rows "| `NAME` | family | FIRST to LAST |" of the guide.
documented_tables() {
  sed -n 's/^| `\([A-Za-z_0-9]*\)` | [^|]* | \([0-9][0-9 to]*[0-9]\) |$/\1 \2/p' "$root/docs/integration.md" | sort
}

check_cuts README.md
check_cuts docs/integration.md
if ! diff_text=$(diff <(code_tables) <(documented_tables)); then
  echo "docs/integration.md: the error-code table differs from runtime/constants.h (< code, > guide):" >&2
  echo "$diff_text" >&2
  failed=1
else
  echo "the error-code table of docs/integration.md names all $(code_tables | wc -l) code tables"
fi
exit "$failed"
