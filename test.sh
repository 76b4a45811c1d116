#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; the server tests run on a throw-away
# PostgreSQL cluster (pg_virtualenv).
#   ./test.sh                 the program as users run it, in build/
#   ./test.sh --sanitize      the same suite on a build of its own (build-sanitize/) with
#                             AddressSanitizer and UBSan: any finding, and any leak of ours, fails
#   ./test.sh --fuzz SECONDS  instead: every fuzz target of fuzz/ for SECONDS each, built with
#                             clang in build-fuzz/ (tools/fuzz.sh says what a finding left)
set -euo pipefail
cd "$(dirname "$0")"
usage="Использование: ./test.sh [--sanitize | --fuzz СЕКУНДЫ]"
if [ "${1:-}" = "--fuzz" ]; then
  if ! [[ "${2:-}" =~ ^[0-9]+$ ]]; then
    echo "$usage" >&2
    exit 2
  fi
  tools/packages.sh
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DMIRAV_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target fuzz
  exec tools/fuzz.sh build-fuzz "$2"
fi
build=build
options=()
timeout=600
case "${1:-}" in
  "") ;;
  --sanitize)
    build=build-sanitize
    options=(-DMIRAV_SANITIZE=ON -DMIRAV_BENCHMARKS=OFF)
    timeout=1800
    # A finding ends the program with a code no test expects, also in a child a test runs and
    # whose exit code it checks. Leaks inside the system's libraries are listed in lsan.supp.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=86:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
    export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
tools/packages.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout "$timeout" -LE server
if ! command -v pg_virtualenv >/dev/null 2>&1; then
  echo "Тесты на сервере PostgreSQL пропущены: не установлен пакет postgresql (нет pg_virtualenv)."
elif ! pg_virtualenv true >/dev/null 2>&1; then
  echo "Тесты на сервере PostgreSQL пропущены: временный кластер pg_virtualenv не запустился:"
  pg_virtualenv true 2>&1 | tail -5 || true
else
  pg_virtualenv ctest --output-on-failure -j"$(nproc)" --timeout "$timeout" -L server
fi
