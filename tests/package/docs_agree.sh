#!/usr/bin/env bash
# The manual page and the README say the same, word for word, in the sections that tell how to
# run the program: each pair below is compared as the words a reader sees (the manual page as
# man renders it, the README without its Markdown marks). Quotes, dash and hyphen forms, list
# bullets, table rules and line breaks are not compared.
#
#   bash tests/package/docs_agree.sh [MANPAGE [README]]
#
# Default: packaging/tockbell.1 and README.md of this tree. The manual page may be gzipped.
# Prints the words around the first difference of each pair; fails when any pair differs.
set -uo pipefail
root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)
manpage=${1:-$root/packaging/tockbell.1}
readme=${2:-$root/README.md}

# README heading (any level) = manual page section (.SH) or subsection (.SS).
pairs=(
  "Command line=OPTIONS"
  "Exit status=EXIT STATUS"
  "Environment=ENVIRONMENT"
  "Hot key=HOT KEY"
  "Editing by hand=Editing by hand"
)

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0

# Wide enough that man breaks no paragraph, so no word is split at a hyphen.
if ! LC_ALL=C.UTF-8 MANWIDTH=4000 man -l -- "$manpage" >"$scratch/man.txt" \
  2>"$scratch/man.err"; then
  echo "FAIL: man cannot render $manpage:"
  cat -- "$scratch/man.err"
  exit 1
fi

# The rendered text of the manual page's section or subsection NAME: headings stand at the left
# margin (sections) or 3 columns in (subsections), the text from column 7 on.
man_section() {
  awk -v name="$1" '
    function indent(line) { match(line, /^ */); return RLENGTH }
    function trimmed(line) { sub(/^ +/, "", line); sub(/ +$/, "", line); return line }
    /^ *$/ { next }
    inside && indent($0) < 7 { exit }
    inside { print; next }
    indent($0) < 7 && trimmed($0) == name { inside = 1 }
  ' "$scratch/man.txt"
}

# The README's text under the heading NAME, up to the next heading of any level, without the
# Markdown: table rules, the first row of each table (its column names), cell bars, list
# marks, code marks and link targets. Fenced code is left out.
readme_section() {
  awk -v name="$1" '
    /^```/ { fenced = !fenced; next }
    fenced { next }
    /^#+ / {
      heading = $0; sub(/^#+ +/, "", heading)
      if (inside) exit
      inside = (heading == name)
      table_head = 0
      next
    }
    !inside { next }
    /^\|/ {
      if ($0 ~ /^\|[-|: ]+\|$/) next
      if (!in_table) { in_table = 1; next }
      gsub(/\|/, " ")
      print
      next
    }
    { in_table = 0 }
    { sub(/^ *- /, ""); print }
  ' "$readme" | sed -E 's/\[([^]]*)\]\([^)]*\)/\1/g; s/`//g'
}

# One word a line, with the forms that differ only in typography made one.
words() {
  # shellcheck disable=SC1112 # the typographic quotes are what is taken out
  sed -E 's/[“”„«»"]//g; s/[‘’]/'"'"'/g; s/[‐−]/-/g; s/ / /g; s/(^| )•( |$)/ /g' |
    tr -s ' \t' '\n' | sed '/^$/d'
}

for pair in "${pairs[@]}"; do
  heading=${pair%%=*}
  section=${pair#*=}
  readme_section "$heading" | words >"$scratch/readme.words"
  man_section "$section" | words >"$scratch/man.words"
  if [[ ! -s $scratch/readme.words ]]; then
    echo "FAIL: README.md has no text under a heading \"$heading\""
    ((++failures))
  elif [[ ! -s $scratch/man.words ]]; then
    echo "FAIL: the manual page has no text in a section \"$section\""
    ((++failures))
  elif cmp -s -- "$scratch/readme.words" "$scratch/man.words"; then
    echo "ok: README \"$heading\" and the manual page's \"$section\" say the same" \
      "($(wc -l <"$scratch/man.words") words)"
  else
    ((++failures))
    # The first line that differs, from the first hunk of the word lists' diff.
    at=$(diff -- "$scratch/readme.words" "$scratch/man.words" | sed -n '1s/^\([0-9]*\).*/\1/p')
    at=${at:-1}
    ((at >= 1)) || at=1
    from=$((at > 8 ? at - 8 : 1))
    echo "FAIL: README \"$heading\" and the manual page's \"$section\" differ at word $at:"
    echo "  README:      $(sed -n "${from},$((at + 8))p" "$scratch/readme.words" | paste -sd ' ')"
    echo "  manual page: $(sed -n "${from},$((at + 8))p" "$scratch/man.words" | paste -sd ' ')"
  fi
done
echo "docs: $((${#pairs[@]} - failures)) passed, $failures failed"
((failures == 0))
