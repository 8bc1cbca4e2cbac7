#!/usr/bin/env bash
# The integration guide's examples are cut from the sample game. Each block that follows a line
# "<!-- cut from examples/FILE -->" must still stand in FILE: its lines, without indentation, appear there in
# the same order (other lines may come between). A line "// ..." marks a cut and is not looked for.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
guide=$root/docs/integration.md
failed=0 blocks=0

trimmed() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$@"; }

while IFS= read -r source; do
  blocks=$((blocks + 1))
  block=$(mktemp)
  awk -v n="$blocks" '
    /^<!-- cut from examples\/[^ ]+ -->$/ { ++seen; next }
    seen == n && !inside && /^```/ { inside = 1; next }
    seen == n && inside && /^```/ { exit }
    seen == n && inside { print }
  ' "$guide" | trimmed | grep -v -e '^$' -e '^// \.\.\.$' >"$block" || true
  if ! awk 'NR == FNR { want[++wanted] = $0; next } at < wanted && $0 == want[at + 1] { ++at }
            END { if (at < wanted) { print want[at + 1]; exit 1 } }' "$block" <(trimmed "$root/$source") \
      >"$block.missing"; then
    echo "docs/integration.md, example $blocks: not in $source: $(cat "$block.missing")" >&2
    failed=1
  fi
  rm -f "$block" "$block.missing"
done < <(sed -n 's/^<!-- cut from \(examples\/[^ ]*\) -->$/\1/p' "$guide")

((blocks > 0)) || { echo "docs/integration.md holds no example cut from the sample game" >&2; exit 1; }
((failed == 0)) && echo "all $blocks examples stand in the sample game"
exit "$failed"
