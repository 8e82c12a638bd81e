# Pieces of ./run-demo. Processes are remembered by the pid this script got
# when it started them and stopped by exactly that pid.

if [[ ${CI:-} == true ]]; then
  JOBS=${JOBS:-$(nproc)}
else
  JOBS=${JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
fi
declare -A pids=()
programs=(quorvant-player quorvant quorvant-remote)

build_programs() {  # dir
  local dir=$1 log="$1/configure.log" p missing=()
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja -DQUORVANT_TESTS=OFF -DQUORVANT_BENCH=OFF \
    >"$log" 2>&1 \
    || { cat "$log"; echo "run-demo: configure failed (log: $log)" >&2; return 1; }
  local known
  known=$(ninja -C "$dir" -t targets all 2>/dev/null)
  for p in "${programs[@]}"; do
    if grep -q "^$p:" <<<"$known"; then
      cmake --build "$dir" -j "$JOBS" --target "$p" || return 1
    fi
    [[ -x $dir/bin/$p ]] || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "run-demo: not in this tree yet: ${missing[*]}. The demo needs all three programs." >&2
    return 1
  fi
}

# sdl when an X or Wayland display is there to reach, else headless with a
# snapshot file; an explicit QUORVANT_DISPLAY wins.
display_reachable() {
  if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
    local sock=$WAYLAND_DISPLAY
    [[ $sock == /* ]] || sock=${XDG_RUNTIME_DIR:-/nonexistent}/$sock
    [[ -S $sock ]] && return 0
  fi
  if [[ ${DISPLAY:-} =~ ^:([0-9]+) ]]; then
    [[ -S /tmp/.X11-unix/X${BASH_REMATCH[1]} ]] && return 0
  elif [[ -n ${DISPLAY:-} ]]; then
    return 0  # a remote display: let SDL try it
  fi
  return 1
}

choose_display() {  # runtime
  if [[ -z ${QUORVANT_DISPLAY:-} ]]; then
    if display_reachable; then QUORVANT_DISPLAY=sdl; else QUORVANT_DISPLAY=headless; fi
  fi
  export QUORVANT_DISPLAY
  if [[ $QUORVANT_DISPLAY == headless ]]; then
    export QUORVANT_SNAPSHOT=$1/screen.png
  fi
}

start_background() {  # name log program args...
  local name=$1 log=$2; shift 2
  "$@" >"$log" 2>&1 </dev/null &
  pids[$name]=$!
}

check_started() {
  local name ok=0
  for name in "${!pids[@]}"; do
    if ! alive "${pids[$name]}"; then
      echo "run-demo: $name exited at once; its log:" >&2
      cat "$QUORVANT_RUNTIME_DIR/$name.log" >&2
      ok=1
    fi
  done
  return $ok
}

print_hints() {
  echo
  echo "Quorvant demo running (display: $QUORVANT_DISPLAY, runtime dir: $QUORVANT_RUNTIME_DIR)"
  echo "  player pid ${pids[player]}, front end pid ${pids[frontend]}"
  if [[ $QUORVANT_DISPLAY == headless ]]; then
    echo "  no display: the screen is kept in memory. To see it, run"
    echo "    kill -USR1 ${pids[frontend]}"
    echo "  and open $QUORVANT_SNAPSHOT"
  fi
  echo "  keys: Up/Down arrows, Enter = OK, Esc = Cancel; q or Ctrl-C stops the demo"
  echo "  (the window starts hidden: press Enter to bring it up)"
  echo
}

# True while pid runs; an exited child that is not yet reaped does not count.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat:0:1} != Z ]]
}

# Stops what this script started: SIGTERM, up to 3 s, then SIGKILL.
stop_all() {
  local name pid deadline
  for name in frontend player; do
    pid=${pids[$name]:-}
    [[ -n $pid ]] && kill -TERM "$pid" 2>/dev/null
  done
  deadline=$((SECONDS + 3))
  for name in frontend player; do
    pid=${pids[$name]:-}
    [[ -n $pid ]] || continue
    while alive "$pid" && ((SECONDS < deadline)); do sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pids=()
}

# Stops everything, then removes the private runtime directory (sockets,
# logs, the snapshot) so no /tmp/quorvant-demo.* is left behind.
finish() {  # runtime
  stop_all
  if [[ -n ${1:-} && -d $1 && $1 == /tmp/quorvant-demo.* ]]; then
    rm -rf -- "$1"
    echo "run-demo: stopped"
  fi
}
