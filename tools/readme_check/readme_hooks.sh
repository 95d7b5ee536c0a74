# The waits and checks between the blocks of README.md and docs/setup.md,
# sourced by the script readme_commands.sh makes of them. README_WORK is the
# test's folder (block<N>.txt: the text of block N, output.txt: what the
# blocks print). No port variable is set: the ports are the commands' own
# defaults.

control_port=3360
data_port=3350
http_port=8089
store_port=11112
print_port=10400
archive_port=11113
naming_port=11050

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
done_checks=()

log_text() {
  find "$TMPDIR/Devodir/Log" -type f -exec cat {} + 2>/dev/null || true
}

# wait_until SECONDS COMMAND...: until the command succeeds, at most that long.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A DICOM peer is ready when it answers an echo (a bare connection would
# make it log a rejected association).
dicom_echo() {
  echoscu -aet README -aec "$1" 127.0.0.1 "$2" >/dev/null 2>&1
}

log_has() {
  log_text | grep -qF -- "$1"
}

log_count_at_least() {
  [ "$(log_text | grep -cF -- "$1")" -ge "$2" ]
}

printed() {
  grep -qF -- "$1" "$README_WORK/output.txt"
}

check() {
  if ! "$@"; then
    echo "readme check failed: $*" >&2
    exit 1
  fi
}

block_says() {
  grep -qF -- "$2" "$README_WORK/block$1.txt"
}

sop_uids() {
  dcmdump +P SOPInstanceUID "$@" | sed -E 's/.*\[(.*)\].*/\1/' | sort
}

# The top left corner of the shown window of that title, as "X Y".
window_origin() {
  local ids
  mapfile -t ids < <(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)
  [ "${#ids[@]}" -gt 0 ] || return 1
  xdotool getwindowgeometry --shell "${ids[0]}" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }'
}

# The bottom right corner of the shown window of that title, as "X Y".
window_far_corner() {
  local ids
  mapfile -t ids < <(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)
  [ "${#ids[@]}" -gt 0 ] || return 1
  xdotool getwindowgeometry --shell "${ids[0]}" |
    awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
             END { print x + w, y + h }'
}

window_shown() {
  window_origin "$1" >/dev/null
}

all_received() {
  [ "$(find "$HOME/received" -type f | wc -l)" -ge "$1" ]
}

# The screen is 1920x1080 with the study on 2x2 viewers; the points below
# are the controls' places in the windows, from the window's top left
# corner, as the windows draw them there.

# The README's send step with real pointer and key events: "Original senden"
# (Ctrl+M) over the study, the node "Empfang", "Senden". Every series is
# ticked, so every file of the study reaches the node through the archive.
send_through_the_dialog() {
  local files received right bottom top
  mapfile -t files < <(find "$data_home/devodir-server/study" -type f | sort)
  # The top right viewport takes the keys.
  xdotool mousemove 1400 300 click 1
  sleep 0.5
  xdotool key ctrl+m
  check wait_until 20 window_shown "Original senden"
  # The dialog grows to the width its study rows need; the destination list
  # and the buttons keep their places from its right edge.
  read -r right bottom < <(window_far_corner "Original senden")
  read -r _ top < <(window_origin "Original senden")
  # The second row of the destination list (the first is the archive
  # "Archiv"), then the dialog's "Senden".
  xdotool mousemove $((right - 414)) $((top + 157)) click 1
  sleep 0.5
  xdotool mousemove $((right - 84)) $((bottom - 43)) click 1
  check wait_until 90 all_received "${#files[@]}"
  sleep 1
  mapfile -t received < <(find "$HOME/received" -type f)
  check [ "$(sop_uids "${files[@]}")" = "$(sop_uids "${received[@]}")" ]
  done_checks+=(send)
}

spool_job_written() {
  compgen -G "${TMPDIR:-/tmp}/spool/*.dpj" >/dev/null
}

no_spool_job() {
  ! spool_job_written
}

# The README's print step with real pointer and key events: "Bilder Drucken"
# (Ctrl+P), the printer "DP: Filmdrucker", a viewport dragged onto the page,
# "Drucken": the film job lands in the print queue's folder.
print_through_the_window() {
  local x y step
  xdotool mousemove 200 700 click 1
  sleep 0.5
  xdotool key ctrl+p
  check wait_until 20 window_shown "Drucken"
  read -r x y < <(window_origin "Drucken")
  # The printer list, then its second entry.
  xdotool mousemove $((x + 174)) $((y + 646)) click 1
  sleep 1
  xdotool mousemove $((x + 101)) $((y + 681)) click 1
  sleep 0.5
  # The top left viewport, left of the window, dragged onto the page.
  xdotool mousemove 200 450 mousedown 1
  for step in 250 400 600 800 1000 1100; do
    xdotool mousemove "$step" 500
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
  sleep 1
  # "Drucken".
  xdotool mousemove $((x + 248)) $((y + 701)) click 1
  check wait_until 20 spool_job_written
  grep -q "^RemoteAE=FILMSCP" "${TMPDIR:-/tmp}"/spool/*.dpj || check false
}

films_arrived() {
  local folder="$data_home/devodir-print-scp/database"
  compgen -G "$folder/SP_*" >/dev/null && compgen -G "$folder/HG_*" >/dev/null
}

# The print loop's block once more, as a user who prints again: the jobs
# printed before have left the spool folder into its "done" folder, so the
# print SCP holds one film (stored print) for each job.
print_loop_again_prints_nothing_twice() {
  local n="$1" jobs films
  # The block's text with the build folder the test was given, as the
  # blocks run.
  bash -euo pipefail -c "$(sed -E "s#(^|[ \"])build/#\\1$DEVODIR_BUILD_DIR/#g" "$README_WORK/block$n.txt")" >/dev/null
  sleep 1
  check no_spool_job
  jobs="$(find "${TMPDIR:-/tmp}/spool/done" -name '*.dpj' | wc -l)"
  films="$(find "$data_home/devodir-print-scp/database" -name 'SP_*' | wc -l)"
  check [ "$jobs" -ge 1 ]
  check [ "$films" -eq "$jobs" ]
}

naming_list() {
  nameclt -ORBInitRef "NameService=corbaloc::127.0.0.1:$naming_port/NameService" list 2>/dev/null
}

naming_answers() {
  naming_list >/dev/null
}

# The naming service's block started omniNames on a fresh data folder: a
# binding made now is still there after the block's commands, as they stand,
# have started it again over the same folder (the first omniNames ended as a
# stopped service ends).
naming_service_starts_again() {
  local n="$1" first="$2"
  check wait_until 30 naming_answers
  nameclt -ORBInitRef "NameService=corbaloc::127.0.0.1:$naming_port/NameService" \
    bind_new_context readme-kept >/dev/null
  kill "$first"
  wait "$first" 2>/dev/null || true
  check wait_until 30 eval '! naming_answers'
  bash -euo pipefail -c "$(cat "$README_WORK/block$n.txt")" >/dev/null 2>&1
  check wait_until 30 naming_answers
  naming_list | grep -qx "readme-kept/" || check false
}

installed="$HOME/.local"

# The installed program: the program folder, the link that starts it, and a
# desktop entry that names it by its full path as the zuvor: handler.
check_installed() {
  local folder="$installed/lib/devodir" file
  for file in devodir libZirivavV.so libqv_download.so libdevodir_webengine.so zuvor.ini dicom.dic skin/KV.bmp; do
    [ -e "$folder/$file" ] || { echo "not installed: $folder/$file" >&2; return 1; }
  done
  [ "$(readlink -f "$installed/bin/devodir")" = "$(readlink -f "$folder/devodir")" ] || return 1
  grep -qx "Exec=$installed/bin/devodir %u" "$installed/share/applications/devodir.desktop" || return 1
  grep -q "^MimeType=x-scheme-handler/zuvor;" "$installed/share/applications/devodir.desktop"
}

# A process of the installed program (its folder, not the build's) given
# that address.
installed_program_called() {
  local pid
  for pid in $(pgrep -x devodir); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$installed/lib/devodir/devodir")" ] || continue
    tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF -- "$1" && return 0
  done
  return 1
}

readme_before() {
  local n="$1"
  # The call is opened as from the desktop of another session: a runtime
  # folder of its own, so that the installed program starts rather than
  # hands the call to the program of the blocks before.
  if block_says "$n" "xdg-open"; then
    export XDG_RUNTIME_DIR="$README_WORK/runtime-desktop"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
}

readme_after() {
  local n="$1"
  if block_says "$n" "cmake --install"; then
    check check_installed
    check [ "$(xdg-mime query default x-scheme-handler/zuvor)" = devodir.desktop ]
    done_checks+=(install)
  fi
  if block_says "$n" "scripts/server &"; then
    check wait_until 60 printed "ZAZ ready control=$control_port data=$data_port"
    check [ "$(sqlite3 "$data_home/devodir-server/zaz.sqlite" "SELECT PatientID FROM ZazPatient")" = DEMO-0001 ]
    done_checks+=(server)
  fi
  if block_says "$n" "scripts/archive &"; then
    check wait_until 60 printed "archive IODSERVER on port $archive_port"
  fi
  if block_says "$n" "storescp"; then
    check wait_until 20 dicom_echo STORESCP "$store_port"
  fi
  if block_says "$n" "scripts/print-scp &"; then
    check wait_until 20 dicom_echo FILMSCP "$print_port"
  fi
  if block_says "$n" "scripts/run-with-server &"; then
    check wait_until 90 log_has "Connected to ZAZ Server"
    check wait_until 90 log_has "Start-up phase end of sequence"
    check wait_until 20 port_open "$http_port"
    done_checks+=(program)
  fi
  if block_says "$n" "loadstudy"; then
    check printed "ai_id: DEMO-ACC-0001"
    check wait_until 60 log_has "First study image painted"
    check log_has "queryIODSeriesfromPatientID"
    check wait_until 30 log_count_at_least "LoadSerie" 4
    done_checks+=(call)
    send_through_the_dialog
    print_through_the_window
  fi
  if block_says "$n" "dpj_print"; then
    check wait_until 20 films_arrived
    print_loop_again_prints_nothing_twice "$n"
    done_checks+=(print)
  fi
  if block_says "$n" "omniNames -start"; then
    naming_service_starts_again "$n" "$!"
    done_checks+=(naming)
  fi
  if block_says "$n" "server-table list" && block_says "$n" "server-table node"; then
    check printed "node|Befund|BEFUND|10.0.0.5|104"
    check printed "printer|Film 2|FILM2|10.0.0.6|104"
    done_checks+=(list)
  fi
  if block_says "$n" "server-table remove"; then
    check printed 'server-table: removed node "Befund"'
    check printed 'server-table: removed printer "Film 2"'
    # What the last list printed: the rows of the README, not the examples.
    check [ "$(sqlite3 "$data_home/devodir-server/zaz.sqlite" "SELECT COUNT(*) FROM RemoteAET WHERE \"9911,10D7\" = 'Befund'")" = 0 ]
    check [ "$(sqlite3 "$data_home/devodir-server/zaz.sqlite" "SELECT COUNT(*) FROM DicomPrinter WHERE \"9913,1002\" = 'Film 2'")" = 0 ]
    check [ "$(sqlite3 "$data_home/devodir-server/zaz.sqlite" "SELECT COUNT(*) FROM RemoteAET WHERE \"9911,10D7\" = 'Empfang'")" = 1 ]
    done_checks+=(remove)
  fi
  if block_says "$n" "xdg-open"; then
    check wait_until 60 installed_program_called "zuvor://TEXT:http://127.0.0.1:8000/zuvor/demo.txt"
    # python's web server logs every request on standard error.
    check wait_until 120 printed '"GET /zuvor/demo.txt HTTP/1.1" 200'
    check wait_until 120 printed '"GET /zuvor/demo/'
    done_checks+=(portal)
  fi
}

# The archive's readiness check and configuration make dcmqrscp complain of
# nothing (no rejected association, no limit "too large"), nor do the other
# peers' checks.
no_dcmtk_complaints() {
  local found
  # Read into a variable: the output file is also where this prints.
  found="$(grep -E 'Association Reject Failed|DUL Finite State Machine Error|too large|^[EF]: ' \
             "$README_WORK/output.txt" || true)"
  [ -z "$found" ] || { echo "$found" >&2; return 1; }
}

# The processes of the installed program.
installed_program_pids() {
  local pid
  for pid in $(pgrep -x devodir); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$installed/lib/devodir/devodir")" ] && echo "$pid"
  done
  return 0
}

no_installed_program() {
  [ -z "$(installed_program_pids)" ]
}

# Ends the installed program (SIGTERM) and waits until it has gone.
end_installed_program() {
  local pid
  for pid in $(installed_program_pids); do
    kill -TERM "$pid" 2>/dev/null || true
  done
  wait_until 30 no_installed_program
}

# The README's uninstall commands stand in a text block (run where they
# stand, they would remove the program the later blocks use): they run last,
# as a user runs them when the program goes, and leave nothing of the user's.
uninstall_as_the_readme_says() {
  local commands="$README_WORK/uninstall.sh"
  awk '/uninstalls the program/ { found = 1 }
       found && /^```text$/ { inside = 1; next }
       inside && /^```/ { exit }
       inside { print }' README.md >"$commands"
  [ -s "$commands" ] || { echo "README.md names no uninstall commands" >&2; return 1; }
  [ -e "$HOME/zuvor.ini" ] || { echo "the installed program left no settings in \$HOME" >&2; return 1; }
  # The program has ended first, as the README asks.
  end_installed_program || return 1
  bash -euo pipefail "$commands" || return 1
  local left
  for left in "$installed/lib/devodir" "$installed/bin/devodir" "$installed/share/applications/devodir.desktop" \
              "$HOME/zuvor.ini" "$HOME/RAZUzoruv.ini" "$HOME/vorlagen.ini" "$TMPDIR/Devodir" "$TMPDIR/spool"; do
    [ ! -e "$left" ] || { echo "left after uninstalling: $left" >&2; return 1; }
  done
  [ -z "$(xdg-mime query default x-scheme-handler/zuvor)" ] || { echo "the zuvor: handler is still named" >&2; return 1; }
}

readme_finally() {
  check [ "${done_checks[*]}" = "install server program call send print list remove naming portal" ]
  check uninstall_as_the_readme_says
  check no_dcmtk_complaints
  echo "every block did what the text says"
}
