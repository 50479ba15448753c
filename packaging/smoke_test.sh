#!/usr/bin/env bash
# Starts an installed Lumbrix the way a desktop menu does and checks that it works as a user finds it.
#   xvfb-run -a packaging/smoke_test.sh PROGRAM HELP_TXT
# PROGRAM is the installed executable, HELP_TXT the Help.txt installed with it. The program is
# started in an empty working folder (a menu starts it in the home folder, which has no texts) and
# must
#   1. show its main window and still be running a few seconds later;
#   2. open the Help window when Alt+H is pressed, having looked for Help.txt in the working folder
#      first and then read HELP_TXT (its file openings are traced with strace);
#   3. close the Help window on Enter and end with status 0 on Alt+X ("E&xit").
# Keys are real key presses (xdotool), so the program has no test hook. Needs an X display (Xvfb
# will do), strace and xdotool.
set -euo pipefail

program=$1
help_txt=$2
[ -n "${DISPLAY:-}" ] || { echo "smoke test: no X display (run it under xvfb-run)" >&2; exit 2; }

work=$(mktemp -d)
pid=
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
mkdir "$work/empty"

fail() {
    echo "smoke test FAILED: $*" >&2
    echo "-- program output:" >&2
    cat "$work/output" >&2 || true
    echo "-- files the program opened that are named like the help text:" >&2
    grep -F 'Help.txt' "$work/trace" >&2 || true
    exit 1
}

# wait_for_window TITLE: the id of the visible window titled exactly TITLE, within 20 s.
wait_for_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

(cd "$work/empty" && exec strace -f -qq -e trace=openat -o "$work/trace" "$program") >"$work/output" 2>&1 &
pid=$!

main=$(wait_for_window 'Lumbrix') || true
[ -n "$main" ] || fail "the main window did not appear"
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
echo "smoke test: the main window is up and Lumbrix is still running after 3 s"

xdotool windowfocus --sync "$main"
xdotool key alt+h
[ -n "$(wait_for_window 'Lumbrix - Help')" ] || fail "Alt+H opened no Help window"
grep -qE '^[0-9]+ +openat\(AT_FDCWD, "Help\.txt", .*\) = -1 ENOENT' "$work/trace" ||
    fail "Help.txt was not looked for in the working folder first"
grep -F "openat(AT_FDCWD, \"$help_txt\", " "$work/trace" | grep -qE '\) = [0-9]+$' ||
    fail "the Help window did not read $help_txt"
echo "smoke test: Alt+H shows the Help window, read from $help_txt"

xdotool key Return
for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name '^Lumbrix - Help$' 2>/dev/null)" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^Lumbrix - Help$' 2>/dev/null)" ] || fail "Enter did not close the Help window"
kill -0 "$pid" 2>/dev/null || fail "the program ended when the Help window closed"
xdotool windowfocus --sync "$main"
xdotool key alt+x
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "Alt+X did not end the program within 20 s"
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "smoke test: Enter closes Help, Alt+X ends Lumbrix with status 0"
