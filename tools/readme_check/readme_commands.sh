#!/usr/bin/env bash
# readme_commands.sh SOURCE BUILD: runs every ```sh block of README.md, then
# of docs/setup.md and the other files of docs/, in order in one shell, as a
# new user would: a private HOME, TMPDIR and runtime folder, no port
# variables set (the commands' own defaults), an Xvfb of its own. It runs in
# a network of its own, whose 127.0.0.1 has every default port free whatever
# else runs on the machine. Between blocks it waits as a user waits (the
# server's ready line, the program's connection) and checks what the text
# says: the program installs into ~/.local and is the handler of zuvor:
# addresses, the server indexes the demo study, the HTTP call opens its four
# series from the server, the send dialog sends the study to the DICOM node
# (its SOP Instance UIDs arrive), the print window's film reaches the print
# SCP, the example rows are removed again, and xdg-open starts the installed
# program with a zuvor: call, which fetches the call's study index. The
# steps the text leaves to the mouse and keys are done with real pointer and
# key events (xdotool). Every process the blocks start is ended at the end.
set -euo pipefail
source_dir="$1"
build="$2"

fail() {
  echo "readme_commands: $*" >&2
  exit 1
}

for tool in xvfb-run xdotool setsid unshare ip xdg-open xdg-mime dcmqrscp storescp storescu echoscu dcmprscp dcmpsprt dcmprscu dcmdump sqlite3 curl omniNames nameclt /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing; scripts/setup --tests installs it"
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

# The text's files: the README, the administrator's setup, then the rest of
# docs/ but the RIS link's, whose blocks show a site's hosts and the IORs it
# prints.
files=("$source_dir/README.md" "$source_dir/docs/setup.md")
for file in "$source_dir"/docs/*.md; do
  case "$(basename "$file")" in
    setup.md | ris-link.md) ;;
    *) files+=("$file") ;;
  esac
done

# The blocks, each followed by the checks of what it did.
script="$work/blocks.sh"
{
  echo "set -Eeuo pipefail"
  echo "trap 'echo \"readme_commands: \$BASH_COMMAND failed (status \$?)\" >&2' ERR"
  echo "source '$work/hooks.sh'"
  awk -v work="$work" '
    FNR == 1 { file = FILENAME }
    /^```sh$/ { inside = 1; ++n; name = work "/block" n ".txt"; printf "" > name; print "readme_before " n; next }
    /^```/ && inside { inside = 0; print "readme_after " n; next }
    inside { print; print >> name }
  ' "${files[@]}"
  echo "readme_finally"
} >"$script"
# The build folder the test was given instead of the checkout's.
sed -i -E -e "s#(^|[ \"])build/#\\1$build/#g" -e "s#--install build #--install $build #g" "$script"

cp "$(dirname "$0")/readme_hooks.sh" "$work/hooks.sh"
mkdir -p "$work/home" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
cd "$source_dir"
# A network of its own: the commands' default ports of 127.0.0.1 are free
# there however many other runs of this test or peers the machine has.
network=(unshare --net)
if [ "$(id -u)" -ne 0 ]; then
  network=(unshare --net --map-root-user)
fi
# A session of its own: every process the blocks start is ended with it.
# The variables a desktop session gives, no more: no port variable is set.
env -i PATH="$PATH" HOME="$work/home" TMPDIR="$work/tmp" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \
  DEVODIR_BUILD_DIR="$build" KV_LOGLEVEL=DEBUG DEVODIR_UNATTENDED=1 DBUS_SESSION_BUS_ADDRESS=disabled: \
  README_WORK="$work" \
  setsid "${network[@]}" bash -c 'ip link set lo up && exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$1"' \
  readme "$script" >"$work/output.txt" 2>&1 &
session=$!
status=0
wait "$session" || status=$?
[ "$status" -eq 0 ] || fail "the blocks failed (status $status)"
grep -q "^every block did what the text says$" "$work/output.txt" || fail "the blocks did not run to their end"
echo "readme_commands: every block of README.md and docs/ did what the text says"
