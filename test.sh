#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; the server tests run on a throw-away
# PostgreSQL cluster (pg_virtualenv).
#   ./test.sh --fuzz SECONDS  instead: every fuzz target of fuzz/ for SECONDS each, built with
#                             clang in build-fuzz/ (tools/fuzz.sh says what a finding left)
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--fuzz" ]; then
  if ! [[ "${2:-}" =~ ^[0-9]+$ ]]; then
    echo "Использование: ./test.sh [--fuzz СЕКУНДЫ]" >&2
    exit 2
  fi
  tools/packages.sh
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DMIRAV_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target fuzz
  exec tools/fuzz.sh build-fuzz "$2"
fi
tools/packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600 -LE server
if ! command -v pg_virtualenv >/dev/null 2>&1; then
  echo "Тесты на сервере PostgreSQL пропущены: не установлен пакет postgresql (нет pg_virtualenv)."
elif ! pg_virtualenv true >/dev/null 2>&1; then
  echo "Тесты на сервере PostgreSQL пропущены: временный кластер pg_virtualenv не запустился:"
  pg_virtualenv true 2>&1 | tail -5 || true
else
  pg_virtualenv ctest --output-on-failure -j"$(nproc)" --timeout 600 -L server
fi
