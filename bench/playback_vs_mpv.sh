#!/usr/bin/env bash
# CPU and resident memory of the player while a generated H.264 clip plays,
# beside mpv (x11 output, in a window of the player's video-area size) and
# the decoding floor (GStreamer's playbin into fake sinks), all measured in
# turn in one run under a private X server. Not a test: it prints figures.
#
#   bench/playback_vs_mpv.sh [PLAYER_BINARY]     (default: build/app/cinevault)
#
# The clips carry no audio track, so neither player opens an audio device and
# mpv's --no-audio changes nothing but its start-up; both decode in software.
#
# Environment: ROUNDS (3) alternating rounds, median reported; WARMUP (6)
# seconds before sampling; SAMPLE (15) seconds sampled; DISPLAY_NUMBER (94);
# CANVAS (875x492) the video area of the player's default window; BASELINE, an
# older build of the player, measured in the same rounds for comparison; CASES,
# a regular expression that picks cases by name (all four by default; the
# subtitled case is the 1080p window case with a subtitle file beside it).
# Needs Xvfb, openbox, xdotool, ffmpeg (with libx264), mpv, gst-launch-1.0.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
player=$(realpath "${1:-$here/../build/app/cinevault}")
rounds=${ROUNDS:-3}
warmup=${WARMUP:-6}
sample=${SAMPLE:-15}
display=:${DISPLAY_NUMBER:-94}
canvas=${CANVAS:-875x492}
clip_seconds=$((warmup * 2 + sample + 10))

for tool in Xvfb openbox xdotool ffmpeg mpv gst-launch-1.0; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$player" ] || { echo "no player at $player (build it first)" >&2; exit 2; }
baseline=${BASELINE:+$(realpath "$BASELINE")}
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "no baseline player at $BASELINE" >&2; exit 2; }

work=$(mktemp -d)
server_pids=()
cleanup() {
    for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server with a window manager, screen of full HD.
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
server_pids+=("$xvfb")
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
# A server that answers but is not ours (the display was taken) would mix
# other programs' windows into the measurement.
if ! kill -0 "$xvfb" 2>/dev/null || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "X server $display did not start (display in use? set DISPLAY_NUMBER)" >&2
    exit 1
fi
openbox >/dev/null 2>&1 &
server_pids+=($!)
sleep 1

# Moving test pattern, 30 frames a second, H.264 High profile, 4:2:0.
make_clip() { # height width
    local out=$work/clip$1.mp4
    ffmpeg -v error -f lavfi -i "testsrc2=size=${2}x$1:rate=30" -t "$clip_seconds" \
        -c:v libx264 -preset fast -pix_fmt yuv420p -g 60 "$out"
    echo "$out"
}
echo "generating clips ($clip_seconds s)..." >&2
clip1080=$(make_clip 1080 1920)
clip720=$(make_clip 720 1280)
# The 1080p clip again with a subtitle file beside it, a new two-line cue
# every two seconds; both players load such a file by themselves.
clipsubs=$work/subtitled.mp4
ln "$clip1080" "$clipsubs"
awk -v n="$((clip_seconds / 2))" 'BEGIN {
    for (i = 0; i < n; i++) {
        s = 2 * i
        printf "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,900\nLine %d of the subtitles\nand its second line\n\n",
            i + 1, s / 3600, (s / 60) % 60, s % 60, (s + 1) / 3600, ((s + 1) / 60) % 60, (s + 1) % 60, i + 1
    } }' >"$work/subtitled.srt"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# Starts a command in a session of its own, optionally runs an action on its
# window, samples its CPU and resident memory, and stops it. Prints
# "cpu-percent-of-one-core rss-MiB", or "fail fail" if it died early.
measure() { # action command...
    local action=$1; shift
    setsid "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    if [ -n "$action" ]; then
        "$action" "$pid"
        sleep "$warmup"
    fi
    local result="fail fail"
    if kill -0 "$pid" 2>/dev/null; then
        local t0 c0 t1 c1 rss
        t0=$(date +%s.%N); c0=$(cpu_ticks "$pid")
        sleep "$sample"
        t1=$(date +%s.%N); c1=$(cpu_ticks "$pid" 2>/dev/null || echo)
        rss=$(rss_kib "$pid" 2>/dev/null || echo)
        if [ -n "$c1" ] && [ -n "$rss" ]; then
            result=$(awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v r="$rss" \
                'BEGIN { printf "%.1f %.0f", 100 * c / hz / (t1 - t0), r / 1024 }')
        fi
    fi
    kill -- -"$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 1
    echo "$result"
}

# F toggles the player's full screen; its window has to have the focus.
player_full_screen() {
    local window
    window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$1" | head -n 1)
    [ -z "$window" ] || xdotool windowactivate --sync "$window" key f
}

# A fresh settings store: no resumed session, default window.
settings=(env XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data")
mpv_command=(mpv --no-config --vo=x11 --hwdec=no --no-audio --no-osc --no-input-default-bindings)

cases=(
    "1080p30-window|$clip1080|$canvas|"
    "720p30-window|$clip720|$canvas|"
    "1080p30-fullscreen|$clip1080|fs|player_full_screen"
    "1080p30-subtitled|$clipsubs|$canvas|"
)
picked=()
for entry in "${cases[@]}"; do
    [[ ${entry%%|*} =~ ${CASES:-.} ]] && picked+=("$entry")
done
cases=("${picked[@]}")
declare -A samples
for round in $(seq "$rounds"); do
    for entry in "${cases[@]}"; do
        IFS='|' read -r name clip fit action <<<"$entry"
        echo "round $round: $name" >&2
        fit_option=--geometry="$fit"
        [ "$fit" = fs ] && fit_option=--fs
        # Alternating within the round keeps drifts of the machine out of the
        # ratios; every other round runs them in reverse order, so neither
        # side always goes first.
        runs=(player baseline mpv floor)
        [ $((round % 2)) -eq 1 ] || runs=(floor mpv baseline player)
        for run in "${runs[@]}"; do
            case $run in
            player) samples[$name/player]+="$(measure "$action" "${settings[@]}" "$player" "$clip");" ;;
            baseline)
                [ -z "$baseline" ] ||
                    samples[$name/baseline]+="$(measure "$action" "${settings[@]}" "$baseline" "$clip");" ;;
            mpv) samples[$name/mpv]+="$(measure "" "${mpv_command[@]}" "$fit_option" "$clip");" ;;
            floor)
                samples[$name/floor]+="$(measure "" gst-launch-1.0 -q playbin uri="file://$clip" \
                    video-sink="fakesink sync=true" audio-sink="fakesink sync=true");" ;;
            esac
        done
    done
done

# Median of one column ("cpu" = 1, "rss" = 2) of the samples of a key.
median() { # key column
    tr ';' '\n' <<<"${samples[$1]}" | awk -v k="$2" 'NF { print $k }' | grep -v fail | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "fail"; else if (NR % 2) print v[(NR + 1) / 2];
                                  else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == 0) print "-"; else printf "%.2f", a / b }'; }
# Median over the rounds of the CPU ratio of two keys measured in the same
# round: a load that comes and goes hits both sides of a pair alike.
paired() { # key key
    paste -d ' ' <(tr ';' '\n' <<<"${samples[$1]}") <(tr ';' '\n' <<<"${samples[$2]}") |
        awk 'NF == 4 && $1 != "fail" && $3 != "fail" && $3 > 0 { print $1 / $3 }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) printf "%.2f\n", v[(NR + 1) / 2];
                                  else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
echo "Medians of $rounds rounds; CPU in % of one core over $sample s after $warmup s of play; RSS in MiB."
echo "player/mpv is the ratio of the medians; paired, the median of the ratios within each round."
printf '%-20s %8s %8s %8s %10s %8s %10s | %8s %8s %8s %10s\n' case player mpv floor player/mpv paired \
    player/floor "rss pl" "rss mpv" "rss flr" "pl/mpv"
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    pc=$(median "$name/player" 1); mc=$(median "$name/mpv" 1); fc=$(median "$name/floor" 1)
    pr=$(median "$name/player" 2); mr=$(median "$name/mpv" 2); fr=$(median "$name/floor" 2)
    printf '%-20s %8s %8s %8s %10s %8s %10s | %8s %8s %8s %10s\n' "$name" "$pc" "$mc" "$fc" "$(ratio "$pc" "$mc")" \
        "$(paired "$name/player" "$name/mpv")" "$(ratio "$pc" "$fc")" "$pr" "$mr" "$fr" "$(ratio "$pr" "$mr")"
done
if [ -n "$baseline" ]; then
    echo
    echo "Baseline $baseline, same rounds:"
    printf '%-20s %8s %10s %8s %10s\n' case cpu "player/it" rss "player/it"
    for entry in "${cases[@]}"; do
        name=${entry%%|*}
        bc=$(median "$name/baseline" 1); br=$(median "$name/baseline" 2)
        printf '%-20s %8s %10s %8s %10s\n' "$name" "$bc" "$(ratio "$(median "$name/player" 1)" "$bc")" "$br" \
            "$(ratio "$(median "$name/player" 2)" "$br")"
    done
fi
