#!/usr/bin/env bash
# Times each benchmark with corvane and with lua5.4, checks the checksum lines, and prints a
# Markdown table of median times and ratios (corvane / lua5.4; below 1 corvane is faster).
#
#   bench/run_bench.sh PATH/TO/corvane [NAME ...]
#
# Builds nothing. Environment: LUA (default lua5.4), RUNS (default 5), WARMUP (default 1),
# HYPERFINE (default hyperfine; "none" times with a plain loop).
set -euo pipefail

usage() { echo "usage: $0 PATH/TO/corvane [benchmark ...]" >&2; exit 2; }
[[ $# -ge 1 ]] || usage
corvane=$(realpath "$1") || usage
shift
[[ -x $corvane ]] || { echo "not an executable: $1" >&2; exit 2; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lua=${LUA:-lua5.4}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
have_lua=1
command -v "$lua" >/dev/null 2>&1 || { have_lua=0; echo "note: $lua not found, Lua columns left empty" >&2; }
hyperfine=${HYPERFINE:-hyperfine}
have_hyperfine=1
command -v "$hyperfine" >/dev/null 2>&1 || { have_hyperfine=0; echo "note: hyperfine not found, using a timing loop" >&2; }

# Ratios of the reference Squirrel library over lua5.4 on one machine (bench notes).
declare -A reference=([fib]=2.98 [loops]=2.17 [tables]=0.74 [arrays]=1.62 [strings]=1.33
                      [methods]=0.95 [closures]=1.35 [generators]=0.62 [spectral]=2.50 [empty]=1.18)

if [[ $# -gt 0 ]]; then
  names=("$@")
else
  names=()
  for f in "$here"/*.nut; do names+=("$(basename "$f" .nut)"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"

# The script's output without corvane's framing (screen clear before, prompt after).
script_output() {
  "$corvane" "$1.nut" </dev/null | python3 -c '
import sys
data = sys.stdin.buffer.read().replace(b"\r\n", b"\n")
if data.startswith(b"\x1b[2J\x1b[H"):
    data = data[7:]
cut = data.find(b"\n\nSQ>:")
sys.stdout.buffer.write(data if cut < 0 else data[:cut])'
}

# check NAME OUTPUT: "ok", "-" when there is nothing to check, or "WRONG".
check() {
  local expected=$here/$1.expected
  [[ -f $expected ]] || { echo "-"; return; }
  if grep -qxF -- "$(head -n1 "$expected")" <<<"$2"; then echo ok; else echo WRONG; fi
}

# median_loop CMD...: median wall time in seconds over RUNS runs after WARMUP runs.
median_loop() {
  local i t0 t1
  for ((i = 0; i < warmup; i++)); do "$@" </dev/null >/dev/null 2>&1 || true; done
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    "$@" </dev/null >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
  done | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

fmt() { [[ -z $1 ]] || awk -v t="$1" 'BEGIN { printf "%.3f", t }'; }

rows=()
ratios=()
for name in "${names[@]}"; do
  [[ -f $name.nut ]] || { echo "no benchmark $name" >&2; exit 2; }
  sq_check=$(check "$name" "$(script_output "$name" 2>/dev/null || true)")
  lua_check="-"
  if [[ $have_lua == 1 && -f $name.lua ]]; then
    lua_check=$(check "$name" "$("$lua" "$name.lua" 2>/dev/null || true)")
  fi
  sq_time="" lua_time=""
  if [[ $have_hyperfine == 1 ]]; then
    cmds=("$corvane $name.nut")
    [[ $have_lua == 1 && -f $name.lua ]] && cmds+=("$lua $name.lua")
    "$hyperfine" -N -i --style none --warmup "$warmup" --runs "$runs" \
      --export-csv "$work/$name.csv" "${cmds[@]}" >/dev/null 2>&1
    # Columns: command,mean,stddev,median,...
    sq_time=$(awk -F, 'NR == 2 { print $4 }' "$work/$name.csv")
    lua_time=$(awk -F, 'NR == 3 { print $4 }' "$work/$name.csv")
  else
    sq_time=$(median_loop "$corvane" "$name.nut")
    [[ $have_lua == 1 && -f $name.lua ]] && lua_time=$(median_loop "$lua" "$name.lua")
  fi
  ratio=""
  if [[ -n $lua_time ]]; then
    ratio=$(awk -v a="$sq_time" -v b="$lua_time" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
    [[ -n $ratio ]] && ratios+=("$ratio")
  fi
  rows+=("| $name | $(fmt "$sq_time") | $(fmt "$lua_time") | $ratio | ${reference[$name]:-} | $sq_check | $lua_check |")
done

echo "| benchmark | corvane (s) | $lua (s) | ratio | reference ratio | corvane check | lua check |"
echo "|---|---:|---:|---:|---:|:-:|:-:|"
printf '%s\n' "${rows[@]}"
if [[ ${#ratios[@]} -gt 0 ]]; then
  geo=$(printf '%s\n' "${ratios[@]}" | awk '{ s += log($1) } END { printf "%.2f", exp(s / NR) }')
  echo
  echo "Geometric mean of the ratios: $geo (median of $runs runs after $warmup warm-up)"
fi
