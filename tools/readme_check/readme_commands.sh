#!/usr/bin/env bash
# readme_commands.sh SOURCE BUILD: runs every ```sh block of README.md, then
# of docs/setup.md, in order in one shell, as a new user would: a private
# HOME and TMPDIR, free ports of 127.0.0.1 put into the port variables the
# text exports (and for the naming service's 11050), an Xvfb of its own.
# Between blocks it waits as a user waits
# (the server's ready line, the program's connection) and checks what the
# text says: the server indexes the demo study, the HTTP call opens its four
# series from the server, the send dialog sends the study to the DICOM node
# (its SOP Instance UIDs arrive), the print window's film reaches the print
# SCP. The steps the text leaves to the mouse and keys are done with real
# pointer and key events (xdotool). Every process the blocks start is ended
# at the end.
set -euo pipefail
source_dir="$1"
build="$2"

fail() {
  echo "readme_commands: $*" >&2
  exit 1
}

for tool in xvfb-run xdotool setsid dcmqrscp storescp storescu echoscu dcmprscp dcmpsprt dcmprscu dcmdump sqlite3 curl omniNames nameclt /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup installs it"
done
for program in bin/devodir tools/zaz_server/zaz_server tools/dpj_print/dpj_print tools/demo_study/make_demo_study; do
  [ -x "$build/$program" ] || fail "$build/$program is not built"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/readme-commands.XXXXXX")"
session=""
finish() {
  local status=$?
  if [ -n "$session" ]; then
    kill -TERM -- "-$session" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 -- "-$session" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$session" 2>/dev/null || true
  fi
  if [ "$status" -ne 0 ]; then
    echo "--- what the blocks printed ---" >&2
    tail -n 80 "$work/output.txt" >&2 || true
    echo "--- the program's log ---" >&2
    find "$work/tmp/Devodir/Log" -type f -exec tail -n 60 {} + >&2 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# Seven ports of 127.0.0.1 that are free now.
read -r control data http store print archive naming < <(/usr/bin/python3 -c '
import socket
socks = [socket.socket() for _ in range(7)]
for s in socks: s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))')

# The blocks, each followed by the checks of what it did.
script="$work/blocks.sh"
{
  echo "set -Eeuo pipefail"
  echo "trap 'echo \"readme_commands: \$BASH_COMMAND failed (status \$?)\" >&2' ERR"
  echo "source '$work/hooks.sh'"
  awk -v work="$work" '
    FNR == 1 { file = FILENAME }
    /^```sh$/ { inside = 1; ++n; name = work "/block" n ".txt"; printf "" > name; next }
    /^```/ && inside { inside = 0; print "readme_after " n; next }
    inside { print; print >> name }
  ' "$source_dir/README.md" "$source_dir/docs/setup.md"
  echo "readme_finally"
} >"$script"
# The free ports instead of the text's, the build folder the test was given.
sed -i -E -e "s/DEVODIR_ZAZ_CONTROL_PORT=[0-9]+/DEVODIR_ZAZ_CONTROL_PORT=$control/" \
  -e "s/DEVODIR_ZAZ_DATA_PORT=[0-9]+/DEVODIR_ZAZ_DATA_PORT=$data/" \
  -e "s/DEVODIR_HTTP_PORT=[0-9]+/DEVODIR_HTTP_PORT=$http/" \
  -e "s/DEVODIR_STORE_PORT=[0-9]+/DEVODIR_STORE_PORT=$store/" \
  -e "s/DEVODIR_PRINT_PORT=[0-9]+/DEVODIR_PRINT_PORT=$print/" \
  -e "s/DEVODIR_ARCHIVE_PORT=[0-9]+/DEVODIR_ARCHIVE_PORT=$archive/" \
  -e "s/([ :])11050\b/\1$naming/g" \
  -e "s#(^|[ \"])build/#\\1$build/#g" "$script"
grep -q "DEVODIR_ZAZ_CONTROL_PORT=$control" "$script" || fail "the README exports no DEVODIR_ZAZ_CONTROL_PORT"

cp "$(dirname "$0")/readme_hooks.sh" "$work/hooks.sh"
mkdir -p "$work/home" "$work/tmp"
cd "$source_dir"
# A session of its own: every process the blocks start is ended with it.
env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" LANG=C.UTF-8 \
  DEVODIR_BUILD_DIR="$build" KV_LOGLEVEL=DEBUG DEVODIR_UNATTENDED=1 DBUS_SESSION_BUS_ADDRESS=disabled: \
  README_WORK="$work" README_CONTROL="$control" README_DATA="$data" README_HTTP="$http" README_NAMING="$naming" \
  setsid xvfb-run -a -s "-screen 0 1920x1080x24" bash "$script" >"$work/output.txt" 2>&1 &
session=$!
status=0
wait "$session" || status=$?
[ "$status" -eq 0 ] || fail "the blocks failed (status $status)"
grep -q "^every block did what the text says$" "$work/output.txt" || fail "the blocks did not run to their end"
echo "readme_commands: every block of README.md and docs/setup.md did what the text says"
