#!/usr/bin/env bash
# tools/fuzz.sh BUILD SECONDS [TARGET...]: runs the libFuzzer targets of BUILD/fuzz (all of them,
# or those named: filter, money, …) for SECONDS each, with the limits of ./test.sh --fuzz. The
# corpus each run grows stays in BUILD/fuzz-runs/corpus/ for the next run on this machine; the
# seeds in fuzz/corpus/ are only read. A crash, timeout, running out of memory or a leak fails
# the run; its reproducer stays in BUILD/fuzz-runs/findings/TARGET/ and is printed in base64.
set -uo pipefail
if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "Использование: tools/fuzz.sh СБОРКА СЕКУНДЫ [ЦЕЛЬ...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
runs=$build/fuzz-runs
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("${exe##*/fuzz_}")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "В $build/fuzz нет целей: соберите их (cmake -DMIRAV_FUZZ=ON, цель fuzz)." >&2
  exit 2
fi
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$src/fuzz/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
failed=()
printf '%-14s %10s %10s %8s %8s %8s  %s\n' "цель" "запусков" "в секунду" "покрытие" "признаки" "корпус" "итог"
for name in "${targets[@]}"; do
  exe=$build/fuzz/fuzz_$name
  corpus=$runs/corpus/$name
  findings=$runs/findings/$name
  log=$runs/$name.log
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -rss_limit_mb=512 -timeout=5 -print_final_stats=1
           -artifact_prefix="$findings/")
  [ -f "$src/fuzz/dict/$name.dict" ] && options+=(-dict="$src/fuzz/dict/$name.dict")
  before=$(ls "$findings" | wc -l)
  "$exe" "${options[@]}" "$corpus" "$src/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
  verdict="без находок"
  if [ $rc -ne 0 ]; then
    verdict="НАХОДКА (код $rc)"
    failed+=("$name")
  fi
  printf '%-14s %10s %10s %8s %8s %8s  %s\n' "$name" "${executed:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$verdict"
  if [ $rc -ne 0 ]; then
    echo "---- $name: конец журнала $log"
    grep -vE '^(#[0-9]+|INFO:|MERGE|stat::)' "$log" | tail -40
    for f in $(ls -t "$findings" | head -n $(( $(ls "$findings" | wc -l) - before ))); do
      echo "---- воспроизведение: $exe $findings/$f"
      if [ "$(stat -c %s "$findings/$f")" -le 4096 ]; then
        echo "---- $f в base64:"
        base64 -w 100 "$findings/$f"
      fi
    done
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Фаззинг нашёл ошибки в целях: ${failed[*]}. Находки: $runs/findings/"
  exit 1
fi
echo "Фаззинг: ${#targets[@]} целей по $seconds с, находок нет."
