#!/usr/bin/env bash
# drive_window.sh VIEWER SCAN: uses the viewer's window as a person would. Clicks on the same pixel three times: at
# first, after zooming in, and after orbiting. Run it on a display of its own.
set -euo pipefail

timeout 120 "$1" "$2" >picks &
viewer=$!
trap 'kill $viewer 2>/dev/null || true' EXIT

window=$(timeout 100 xdotool search --sync --name '100% loaded')

# The viewer may still owe a frame, so this clicks until the answer is not the last one.
click_for_new_point() {
    for _ in $(seq 100); do
        xdotool mousemove --window "$window" 560 380 click 1
        sleep 0.2
        answer=$(tail -n 1 picks)
        if [[ $answer == point* && $answer != "${last:-}" ]]; then
            last=$answer
            echo "$answer"
            return
        fi
    done
    return 1
}

click_for_new_point
xdotool click --repeat 4 4
click_for_new_point
xdotool mousedown 1 mousemove_relative -- -25 0 mousemove_relative -- -25 0 mouseup 1
click_for_new_point
xdotool keydown Escape
wait $viewer
