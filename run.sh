#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo database in run/ when there is none, starts Мирав.
set -euo pipefail
cd "$(dirname "$0")"
tools/packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what runs here; ./test.sh builds the tests and benchmarks.
cmake --build build -j"$(nproc)" --target mirav miravdb
mkdir -p run
if [ ! -f run/miravs.mdb ]; then
  build/bin/miravdb demo run/miravs.mdb
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Нет графического дисплея: запустите под Xvfb — xvfb-run -a ./run.sh (пакет xvfb)."
  exit 1
fi
cd run
exec ../build/bin/mirav
