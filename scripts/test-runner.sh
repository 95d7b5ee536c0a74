# The runner of scripts/test's CTest stages, sourced by it and by
# scripts/check-test-runner (which shows that a test failing once fails it).
#
# run_tests <title> <build folder> [ctest arguments...] runs the folder's tests
# once. A failed test is retried only when its output holds LeakSanitizer's
# "Tracer caught signal" line: clang 14's leak tracer dies now and then at a
# test's exit on a loaded machine (see scripts/test); every other failure fails
# the stage at once, also one that would pass on a second run. Then it prints
# how many tests were retried and why, every skipped GoogleTest case by name
# (a skip fails the stage: what a test needs, scripts/setup installs) and the
# number of cases passed. Returns non-zero when the stage failed.

# The line LeakSanitizer's tracer writes when it dies.
readonly TRACER_CRASH_LINE='Tracer caught signal'
# Retries of a test whose tracer died; a third death in a row fails the stage.
readonly TRACER_RETRIES=2

# The last section of every test in the CTest logs given (later logs win): the
# run's final word on each test, as "name<TAB>line" rows.
_final_sections() {
  # Lines are kept one an entry: joining a section into one growing string
  # copies it again for every line, which the fuzz targets' tens of thousands
  # of lines turn into minutes.
  awk '
    FNR == 1 { ++file }
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
                                  if (!(name in seen)) order[++n] = name
                                  seen[name] = 1; id = file ":" FNR; last[name] = id; count[id] = 0
                                  inside = 1; next }
    /^End testing: / { inside = 0 }
    inside && name != "" { line[id, ++count[id]] = $0 }
    END { for (i = 1; i <= n; ++i) { id = last[order[i]]
                                     for (k = 1; k <= count[id]; ++k) printf "%s\t%s\n", order[i], line[id, k] } }
  ' "$@"
}

# grep's lines of standard input; none is no error, also under pipefail.
_matching() {
  grep "$@" || true
}

# The names of the failed tests of the last CTest run in a folder.
_failed_tests() {
  local list="$1/Testing/Temporary/LastTestsFailed.log"
  [ -f "$list" ] && cut -d: -f2- "$list" || true
}

# A regular expression that matches exactly the names given, one a line.
_names_pattern() {
  local names
  names="$(sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd '|')"
  printf '^(%s)$' "$names"
}

run_tests() {
  local title="$1" dir="$2"
  shift 2
  local temporary="$dir/Testing/Temporary"
  local logs=() status=0 round=0 failed crashed other retried=()
  mkdir -p "$temporary"
  rm -f "$temporary"/DevodirRound*.log "$temporary/LastTestsFailed.log"

  (cd "$dir" && ctest "$@") || status=$?
  while true; do
    cp "$temporary/LastTest.log" "$temporary/DevodirRound$round.log"
    logs+=("$temporary/DevodirRound$round.log")
    [ "$status" -eq 0 ] && break
    failed="$(_failed_tests "$dir")"
    if [ -z "$failed" ]; then
      echo "$title: CTest failed without naming a failed test (status $status)" >&2
      return "$status"
    fi
    # Which failed tests died of the tracer alone: its line in their output
    # and no failed GoogleTest case; every other failure is real.
    crashed="$(_final_sections "${logs[@]}" | awk -F '\t' -v line="$TRACER_CRASH_LINE" '
      index($2, line) { tracer[$1] = 1 }
      index($2, "[  FAILED  ]") == 1 { failedcase[$1] = 1 }
      END { for (name in tracer) if (!(name in failedcase)) print name }' | sort -u)"
    other="$(comm -23 <(sort -u <<<"$failed") <(printf '%s\n' "$crashed" | sed '/^$/d'))"
    if [ -n "$other" ] || [ "$round" -ge "$TRACER_RETRIES" ]; then
      echo "$title: failed:" >&2
      sed 's/^/  /' <<<"$failed" >&2
      [ -z "$other" ] && echo "  (LeakSanitizer's tracer died $((round + 1)) times in a row)" >&2
      return 1
    fi
    round=$((round + 1))
    mapfile -t -O "${#retried[@]}" retried <<<"$failed"
    echo "$title: retrying after LeakSanitizer's tracer crash ($TRACER_CRASH_LINE): $(paste -sd ' ' <<<"$failed")"
    status=0
    (cd "$dir" && ctest "$@" -R "$(_names_pattern <<<"$failed")") || status=$?
  done

  local final
  final="$(_final_sections "${logs[@]}")"
  if [ "${#retried[@]}" -eq 0 ]; then
    echo "$title: tests retried: 0"
  else
    echo "$title: tests retried: $(printf '%s\n' "${retried[@]}" | sort -u | wc -l)" \
         "(LeakSanitizer's tracer crashed at exit: $(printf '%s\n' "${retried[@]}" | sort -u | paste -sd ' '))"
  fi

  # GoogleTest's own summary counts a process's skipped cases; the cases'
  # names are its "[  SKIPPED ] Suite.Case" lines (in brief mode written by
  # the test support's listener).
  local skipped_count skipped_names
  skipped_count="$(cut -f2- <<<"$final" | _matching -E '^\[  SKIPPED \] [0-9]+ tests?\.$' |
                   awk '{ n += $4 } END { print n + 0 }')"
  skipped_names="$(cut -f2- <<<"$final" | _matching -E '^\[  SKIPPED \] ' | _matching -vE '^\[  SKIPPED \] [0-9]+ tests?' |
                   sed -E 's/^\[  SKIPPED \] //; s/ \([0-9]+ ms\)$//' | sort -u)"
  if [ "$skipped_count" -gt 0 ] || [ -n "$skipped_names" ]; then
    echo "$title: $skipped_count GoogleTest cases skipped; a test skips only for want of what scripts/setup installs:" >&2
    if [ -n "$skipped_names" ]; then
      sed 's/^/  /' <<<"$skipped_names" >&2
    else
      _matching -E $'\t\\[  SKIPPED \\] [0-9]+ tests?\\.$' <<<"$final" | cut -f1 | sed 's/^/  in /' >&2
    fi
    return 1
  fi
  local passed listed
  passed="$(cut -f2- <<<"$final" | _matching -E '^\[  PASSED  \]' | awk '{ n += $4 } END { print n + 0 }')"
  # Every case a program lists ran and passed: the shards' files of the
  # programs run say how many cases each lists (DevodirShardTests.cmake).
  listed="$(_listed_cases "$dir" <<<"$final")"
  if [ -n "$listed" ] && [ "$listed" -ne "$passed" ]; then
    echo "$title: $passed GoogleTest cases passed, but the programs run list $listed" >&2
    return 1
  fi
  echo "$title: GoogleTest cases passed: $passed${listed:+ of $listed listed}, skipped: 0"
}

# The number of cases the GoogleTest programs of a run list, read from the
# shard files of the programs whose shards ("<program>:<index>/<count>") are
# named in the final sections on standard input; empty when none is.
_listed_cases() {
  local programs
  # A variant's shards are named "<program>[<variant>]:<index>/<count>".
  programs="$(cut -f1 | _matching -E '^[A-Za-z0-9_]+(\[[A-Za-z0-9_]+\])?:[0-9]+/[0-9]+$' | cut -d: -f1 | sort -u)"
  [ -z "$programs" ] && return 0
  find "$1" -name '*_shards.cmake' -exec cat {} + |
    awk -v wanted="$(paste -sd ' ' <<<"$programs")" '
      BEGIN { n = split(wanted, list, " "); for (i = 1; i <= n; ++i) want[list[i]] = 1 }
      /^# Written by DevodirShardTests.cmake: / && ($8 in want) { total += $5; found = 1 }
      END { if (found) print total }'
}
