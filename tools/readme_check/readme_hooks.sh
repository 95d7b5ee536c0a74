# The waits and checks between the blocks of README.md and docs/setup.md,
# sourced by the script readme_commands.sh makes of them. README_WORK is the
# test's folder (block<N>.txt: the text of block N, output.txt: what the
# blocks print), README_CONTROL, README_DATA and README_HTTP the ports.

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

# The files of the largest series of the server's study, one a line (one
# dcmdump for all files: each start of it is slow).
one_series() {
  find "$data_home/devodir-server/study" -type f -print0 | sort -z |
    xargs -0 dcmdump +F +P SeriesInstanceUID 2>/dev/null |
    awk '/^# dcmdump/ { file = $0; sub(/^# dcmdump \([0-9]+\/[0-9]+\): /, "", file) }
         /SeriesInstanceUID/ { match($0, /\[[^]]*\]/); s = substr($0, RSTART + 1, RLENGTH - 2)
                               files[s] = files[s] file "\n"; ++count[s] }
         END { for (s in count) if (count[s] > most) { most = count[s]; best = s }
               printf "%s", files[best] }'
}

sop_uids() {
  dcmdump +P SOPInstanceUID "$@" | sed -E 's/.*\[(.*)\].*/\1/' | sort
}

# The send dialog's step: the series goes to the node as the server lists it
# to the program (description, AE title, host, port).
send_as_the_node_row_says() {
  local row ae host port files received
  row="$(scripts/server-table list | grep '^node|Empfang|')"
  IFS='|' read -r _ _ ae host port <<<"$row"
  check [ "$host" = 127.0.0.2 ]
  mapfile -t files < <(one_series)
  check [ "${#files[@]}" -gt 1 ]
  storescu -aet DEVODIR -aec "$ae" "$host" "$port" "${files[@]}"
  mapfile -t received < <(find "$HOME/received" -type f)
  check [ "$(sop_uids "${files[@]}")" = "$(sop_uids "${received[@]}")" ]
  done_checks+=(send)
}

# The print window's step: the program's film job for the printer's row, its
# page image a slice of the study, in the print queue's folder.
print_as_the_printer_row_says() {
  local database="$data_home/devodir-server/zaz.sqlite" row calling called host port medium destination film border
  row="$(sqlite3 "$database" "SELECT \"9913,1003\", \"9913,1004\", \"9913,1005\", \"9913,1006\", \"9913,100D\",
    \"9913,100E\", \"9913,1010\", \"9913,1014\" FROM DicomPrinter WHERE \"9913,1002\" = 'Filmdrucker'")"
  IFS='|' read -r calling called host port medium destination film border <<<"$row"
  check [ -n "$called" ]
  local files
  mapfile -t files < <(one_series)
  mkdir -p "${TMPDIR:-/tmp}/spool"
  printf '[DPJ]\r\nFile1=%s\r\nLocalAE=%s\r\nRemoteAE=%s\r\nIP=%s\r\nPort=%s\r\nMedium=%s\r\nDestination=%s\r\nPageSize=%s\r\nBorderDensity=%s\r\nOrientation=PORTRAIT\r\n' \
    "${files[0]}" "$calling" "$called" "$host" "$port" "$medium" "$destination" "$film" "$border" \
    >"${TMPDIR:-/tmp}/spool/readme.dpj"
}

films_arrived() {
  local folder="$data_home/devodir-print-scp/database"
  compgen -G "$folder/SP_*" >/dev/null && compgen -G "$folder/HG_*" >/dev/null
}

readme_after() {
  local n="$1"
  if block_says "$n" "scripts/server &"; then
    check wait_until 60 printed "ZAZ ready control=$README_CONTROL data=$README_DATA"
    check [ "$(sqlite3 "$data_home/devodir-server/zaz.sqlite" "SELECT PatientID FROM ZazPatient")" = DEMO-0001 ]
    done_checks+=(server)
  fi
  if block_says "$n" "storescp"; then
    check wait_until 20 port_open "$DEVODIR_STORE_PORT"
  fi
  if block_says "$n" "scripts/print-scp &"; then
    check wait_until 20 port_open "$DEVODIR_PRINT_PORT"
  fi
  if block_says "$n" "scripts/run-with-server &"; then
    check wait_until 90 log_has "Connected to ZAZ Server"
    check wait_until 90 log_has "Start-up phase end of sequence"
    check wait_until 20 port_open "$README_HTTP"
    done_checks+=(program)
  fi
  if block_says "$n" "loadstudy"; then
    check printed "ai_id: DEMO-ACC-0001"
    check wait_until 60 log_has "First study image painted"
    check log_has "queryIODSeriesfromPatientID"
    check wait_until 30 log_count_at_least "LoadSerie" 4
    done_checks+=(call)
    send_as_the_node_row_says
    print_as_the_printer_row_says
  fi
  if block_says "$n" "dpj_print"; then
    check wait_until 20 films_arrived
    done_checks+=(print)
  fi
  if block_says "$n" "server-table list"; then
    check printed "node|Befund|BEFUND|10.0.0.5|104"
    done_checks+=(list)
  fi
}

readme_finally() {
  check [ "${done_checks[*]}" = "server program call send print list" ]
  echo "every block did what the text says"
}
