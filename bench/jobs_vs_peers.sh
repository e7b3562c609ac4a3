#!/usr/bin/env bash
# Whole-process time of cinevault-crypt's encrypt and decrypt against two
# peers that also leave a durable output: cp, and age with an X25519
# recipient, each followed by a sync of its output (cinevault-crypt syncs its
# output before naming it). Files of 1 GiB and 2 GiB are generated; the runs
# of the three programs alternate, and the medians of the times and of the
# per-round ratios are printed.
#
#   bench/jobs_vs_peers.sh CINEVAULT_CRYPT [WORK_DIR] [RUNS]
#
# WORK_DIR (default: the temporary directory) must hold about 9 GiB; it
# should be on the disk whose speed matters. RUNS defaults to 5. SIZES_MIB
# in the environment replaces "1024 2048". Needs age and age-keygen, which
# are for measuring only.
set -euo pipefail

crypt=${1:?usage: $0 CINEVAULT_CRYPT [WORK_DIR] [RUNS]}
workRoot=${2:-${TMPDIR:-/tmp}}
runs=${3:-5}
sizes=${SIZES_MIB:-1024 2048}
for tool in "$crypt" age age-keygen cp sync; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

dir=$(mktemp -d "$workRoot/jobs_vs_peers.XXXXXX")
trap 'rm -rf "$dir"' EXIT
printf 'bench passphrase\n' >"$dir/passphrase"
age-keygen -o "$dir/identity" 2>/dev/null
recipient=$(age-keygen -y "$dir/identity")

# Seconds taken by a command, from its start to its exit.
timed() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'
}

cvEncrypt() { "$crypt" encrypt "$1" -o "$2" --passphrase-file "$dir/passphrase" --quiet; }
cvDecrypt() { "$crypt" decrypt "$1" -o "$2" --passphrase-file "$dir/passphrase" --quiet; }
copySynced() { cp "$1" "$2" && sync "$2"; }
ageEncrypt() { age -r "$recipient" -o "$2" "$1" && sync "$2"; }
ageDecrypt() { age -d -i "$dir/identity" -o "$2" "$1" && sync "$2"; }

# One round: each command once, its output removed before and after.
round() {
    local out="$dir/out" name
    for name in "$@"; do
        rm -f "$out"
        local command=${name%%:*} input=${name#*:}
        timed "$command" "$input" "$out" >>"$dir/times.$command"
        rm -f "$out"
    done
}

printf '%-8s %-8s %12s %12s %12s %10s %10s\n' size job cinevault cp+sync age+sync "/cp" "/age"
for mib in $sizes; do
    source="$dir/source.bin"
    head -c $((mib * 1048576)) /dev/urandom >"$source"
    cvEncrypt "$source" "$dir/sealed.lockclip" >/dev/null
    ageEncrypt "$source" "$dir/sealed.age" >/dev/null
    rm -f "$dir"/times.* "$dir"/ratios.*
    round cvEncrypt:"$source" copySynced:"$source" ageEncrypt:"$source" \
        cvDecrypt:"$dir/sealed.lockclip" ageDecrypt:"$dir/sealed.age" # warm-up, not counted
    rm -f "$dir"/times.*
    for ((run = 0; run < runs; ++run)); do
        # The order turns each round so that no program always follows the same one.
        if ((run % 2)); then
            round ageDecrypt:"$dir/sealed.age" cvDecrypt:"$dir/sealed.lockclip" ageEncrypt:"$source" \
                copySynced:"$source" cvEncrypt:"$source"
        else
            round cvEncrypt:"$source" copySynced:"$source" ageEncrypt:"$source" \
                cvDecrypt:"$dir/sealed.lockclip" ageDecrypt:"$dir/sealed.age"
        fi
        for job in Encrypt Decrypt; do
            cv=$(tail -n1 "$dir/times.cv$job")
            ratio "$cv" "$(tail -n1 "$dir/times.copySynced")" >>"$dir/ratios.cp$job"
            ratio "$cv" "$(tail -n1 "$dir/times.age$job")" >>"$dir/ratios.age$job"
        done
    done
    for job in Encrypt Decrypt; do
        printf '%-8s %-8s %10s s %10s s %10s s %10s %10s\n' "${mib}MiB" "${job,,}" \
            "$(median <"$dir/times.cv$job")" "$(median <"$dir/times.copySynced")" \
            "$(median <"$dir/times.age$job")" "$(median <"$dir/ratios.cp$job")" "$(median <"$dir/ratios.age$job")"
    done
    rm -f "$source" "$dir/sealed.lockclip" "$dir/sealed.age"
done
echo "medians of $runs alternating rounds; targets: /cp at most 1.25, /age at most 0.6"
