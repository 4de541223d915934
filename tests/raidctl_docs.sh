#!/usr/bin/env bash
# The manual page and the bash completion the build wrote for raidctl:
# the page renders without a warning and has every command and the closing
# sections; completion offers raidctl's commands, subcommands and options.
#   tests/raidctl_docs.sh BUILD_DIR
set -euo pipefail
build="$1"
fail() { echo "raidctl_docs.sh: $*" >&2; exit 1; }

man="$build/man/raidctl.1.gz"
[ -s "$man" ] || fail "no manual page $man"
command -v groff >/dev/null || fail "groff is needed (scripts/deps.sh base installs groff-base)"
warnings="$(gzip -dc "$man" | groff -man -Tutf8 -ww -z 2>&1)"
[ -z "$warnings" ] || fail "the manual page has roff warnings: $warnings"
text="$(gzip -dc "$man" | groff -man -Tascii -P-cbou 2>/dev/null)"
for want in "NAME" "raidctl - shows and changes the RAID controllers of this machine" "SYNOPSIS" "COMMANDS" \
            "EXIT STATUS" "ENVIRONMENT" "VORMEX_STATE" "raidctl ld show" "--logical-drive" \
            "raidctl create" "--write-cache" "raidctl extent split"; do
  grep -qF -- "$want" <<<"$text" || fail "the manual page lacks \"$want\""
done

completion="$build/completion/raidctl"
[ -s "$completion" ] || fail "no completion script $completion"
# Completes the last of the words after "raidctl" as bash would (compopt
# works only inside a completion bash runs itself), printing the candidates.
complete_words() {
  bash -c 'compopt() { :; }; source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
           COMP_LINE="$*"; COMP_POINT=${#COMP_LINE};
           fn=$(complete -p raidctl | sed "s/.*-F \([^ ]*\) .*/\1/"); "$fn" raidctl;
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" raidctl "$@"
}
# words before the one completed | the word completed | candidates wanted
while IFS='|' read -r before current want; do
  # shellcheck disable=SC2086
  got="$(complete_words $before "$current" | tr '\n' ' ')"
  for w in $want; do
    grep -qw -- "$w" <<<"$got" || fail "completing 'raidctl $before $current' offers no $w (got: $got)"
  done
done <<'CASES'
||show status watch create ld events
|st|status start stop
ld||list show create
ld show|-|--logical-drive --controller --json
events|--s|--severity
events --severity||information warning error
create --write-cache||off write-through write-back auto
create -l||0 1 5 6 10 50 60
configure 0|reb|rebuild-rate=
CASES
# The id options complete from the machine (raidctl __ids, the built-in machine here).
export PATH="$build:$PATH" VORMEX_STATE=
while IFS='|' read -r before current want; do
  # shellcheck disable=SC2086
  got="$(complete_words $before "$current" | tr '\n' ' ')"
  [ "$got" = "$want " ] || fail "completing 'raidctl $before $current' offers '$got', not '$want'"
done <<'CASES'
drives -c||0 1 2
ld show -c 0 -d||0 1 2
patrol start -c 2 -p||0 1 2 3
patrol start -c 9 -p||
CASES
echo "raidctl_docs.sh: manual page and completion as expected"
