#!/usr/bin/env bash
# A 1080p container of 8 Mbit/s in the player, read from the local disk and
# from nginx over a shaped link: first frame after the passphrase, a seek to
# a point not yet read, and steady playback (CPU, memory, stalls). Runs in a
# network namespace of its own (needs root), where loopback is limited to
# RATE by a token bucket and every byte crosses a relay that holds it half
# the round trip each way; nginx answers the relay on a Unix socket, so that
# the bytes cross the limited link once. Not a test: it prints figures.
#
#   bench/remote_vs_local.sh [BUILD_DIR]        (default: build)
#
# Environment: ROUNDS (5) alternating rounds for first frame and seek, median
# reported; PLAY (300) seconds of steady playback on each side; RTT (50) ms;
# RATE (40mbit); TYPING_MS (1500) how long the passphrase takes to type (the
# server is read meanwhile).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
rounds=${ROUNDS:-5}
play=${PLAY:-300}
rtt=${RTT:-50}
rate=${RATE:-40mbit}

if [ "${CINEVAULT_BENCH_INSIDE:-}" != 1 ]; then
    for tool in ffmpeg nginx python3 tc ip unshare; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "missing: $tool" >&2; exit 2; }
    done
    exec unshare --net env CINEVAULT_BENCH_INSIDE=1 "$0" "$@"
fi
export PATH=$PATH:/usr/sbin
# A link of the usual packet size: the bucket must hold one whole packet.
ip link set lo mtu 1500 up
tc qdisc add dev lo root tbf rate "$rate" burst 32kb latency 400ms

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/nginx"

echo "generating a 1080p clip of $((play + 30)) s at 8 Mbit/s..." >&2
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
    -t "$((play + 30))" -c:v libx264 -preset veryfast -b:v 8M -maxrate 8M -bufsize 16M -pix_fmt yuv420p -g 60 \
    -c:a aac -b:a 128k "$work/clip.mp4"
printf 'bench-served-4\n' >"$work/passphrase"
"$build/tools/cinevault-crypt" encrypt "$work/clip.mp4" -o "$work/www/clip.lockclip" \
    --passphrase-file "$work/passphrase" --quiet >/dev/null
rm "$work/clip.mp4"

cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events {}
http {
    access_log off;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    server {
        listen unix:$work/nginx/server.sock;
        root $work/www;
    }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
python3 "$here/delayproxy.py" 8081 "$work/nginx/server.sock" "$((rtt / 2))" &
pids+=($!)
sleep 1

local_source=$work/www/clip.lockclip
remote_source=http://127.0.0.1:8081/clip.lockclip
bench=(env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" "$build/bench/cinevault-remote-bench")

declare -A samples
for round in $(seq "$rounds"); do
    sides=(local remote)
    [ $((round % 2)) -eq 1 ] || sides=(remote local)
    for what in first seek; do
        for side in "${sides[@]}"; do
            source=$local_source
            [ "$side" = local ] || source=$remote_source
            samples[$what/$side]+="$("${bench[@]}" "$what" "$source" "$work/passphrase" 2>>"$work/errors" || echo fail) "
        done
    done
    echo "round $round: first ${samples[first/local]}| ${samples[first/remote]}; seek ${samples[seek/local]}| ${samples[seek/remote]}" >&2
done
median() { tr ' ' '\n' <<<"$1" | { grep -v -e '^$' -e fail || true; } | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "fail"; else if (NR % 2) print v[(NR + 1) / 2];
                              else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "steady playback, $play s on each side..." >&2
playLocal=$("${bench[@]}" play "$local_source" "$work/passphrase" "$play" 2>>"$work/errors" || echo fail)
playRemote=$("${bench[@]}" play "$remote_source" "$work/passphrase" "$play" 2>>"$work/errors" || echo fail)
if [ -s "$work/errors" ]; then
    echo "what the runs said:" >&2
    sort "$work/errors" | uniq -c | sort -rn | head -n 20 >&2
fi

echo
echo "Link: $rtt ms round trip, $rate; medians of $rounds rounds in ms."
printf '%-28s %10s %10s %12s\n' "" local remote "remote-local"
for what in first seek; do
    l=$(median "${samples[$what/local]}"); r=$(median "${samples[$what/remote]}")
    printf '%-28s %10s %10s %12s\n' "$what frame" "$l" "$r" "$(awk -v a="$r" -v b="$l" 'BEGIN { print a - b }')"
done
echo
echo "Steady playback over $play s: CPU % of a core, RSS at start / end / peak MiB, stalls"
echo "local:  $playLocal"
echo "remote: $playRemote"
