# Sourced by the package checks: a virtual display of its own for wine's windows.
# start_display WORKDIR: starts Xvfb on a free display number (Xvfb picks it), sets DISPLAY and
# xvfb (its process id, for the caller to end), and stops the wine session running without a
# display: its desktop would hold every window where no display shows it.
start_display() {
  local file="$1/display"
  exec 3>"$file"
  Xvfb -displayfd 3 -screen 0 1400x900x24 >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$file" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$file")"
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
}

# wait_for_window PID: true once a visible window titled "Quenra" is on DISPLAY (60 s at most,
# or until PID ends); its id in window.
wait_for_window() {
  window=""
  for _ in $(seq 60); do
    window="$(xdotool search --onlyvisible --name '^Quenra$' 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 1
  done
  return 1
}
