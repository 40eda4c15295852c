#!/usr/bin/env bash
# Runs the scenarios of tst_desktop (all, or those named after the program), each on an X server of its own
# (Xvfb on a free display) under the openbox window manager, at most four at once. Every server and manager
# is ended when its scenario ends, on failure too; each scenario is bounded in time.
set -u
bin="$1"
shift
scenarios=("$@")
if [ ${#scenarios[@]} -eq 0 ]; then
  scenarios=(menus-fresh-mouse menus-fresh-keyboard menus-cards-mouse menus-cards-keyboard greeting login nested-wait selector-deleted restore-agenda scroll-bar scroll-held stacking stacking-clicks keys-only keys-forms access-keys)
fi
for tool in Xvfb openbox xdotool xprop timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is missing (scripts/setup installs it)"
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

run_one() {
  # Not local: the exit trap of this scenario's subshell ends them.
  name="$1" dir="$work/$1" xpid="" obpid="" tpid="" rc=0
  mkdir -p "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run"
  trap 'kill $obpid $xpid $tpid 2>/dev/null; wait 2>/dev/null' EXIT
  trap 'exit 143' TERM INT
  # An X server that answers, then a window manager that runs on it; each tried up to three times.
  local tries
  for tries in 1 2 3; do
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 150); do [ -s "$dir/display" ] && break; sleep 0.1; done
    if [ -s "$dir/display" ]; then
      export DISPLAY=":$(head -n1 "$dir/display")"
      for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
      if xprop -root >/dev/null 2>&1; then
        openbox --sm-disable >"$dir/openbox.log" 2>&1 &
        obpid=$!
        for _ in $(seq 150); do
          xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
          sleep 0.1
        done
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      fi
    fi
    kill $obpid $xpid 2>/dev/null
    wait $obpid $xpid 2>/dev/null
    obpid="" xpid=""
  done
  if [ -z "$xpid" ]; then
    echo "FAIL: $name: no X server with openbox could be started"; cat "$dir/xvfb.log" "$dir/openbox.log" 2>/dev/null
    return 1
  fi
  QT_QPA_PLATFORM=xcb timeout -k 5 330 "$bin" "$name" >"$dir/log" 2>&1 &
  tpid=$!
  wait "$tpid" || rc=$?
  cat "$dir/log"
  [ "$rc" -eq 0 ] || echo "FAIL: scenario $name (exit $rc)"
  return "$rc"
}

failed=0
running=0
for s in "${scenarios[@]}"; do
  if [ "$running" -ge 4 ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$s" &
  running=$((running + 1))
  sleep 0.5  # the servers start one after the other
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
  echo "tst_desktop: some scenarios failed"
  exit 1
fi
echo "tst_desktop: every scenario passed"
