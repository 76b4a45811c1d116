#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo database in run/ when there is none, starts Мирав.
set -euo pipefail
cd "$(dirname "$0")"
tools/packages.sh
if [ ! -x build/bin/mirav ] || [ ! -x build/bin/miravdb ]; then
  echo "Первая сборка программы займёт несколько минут."
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what runs here; ./test.sh builds the tests and benchmarks.
cmake --build build -j"$(nproc)" --target mirav miravdb
mkdir -p run
if [ ! -f run/miravs.mdb ]; then
  # miravdb names the demo logins in its last line.
  build/bin/miravdb demo run/miravs.mdb
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Нет графического дисплея: запустите под Xvfb — xvfb-run -a ./run.sh (пакет xvfb)."
  exit 1
fi
# Qt wants a private runtime folder; a session without one (su, ssh, a container) gets its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/mirav-runtime.XXXXXX")"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
cd run
../build/bin/mirav
