#!/usr/bin/env bash
# Installs what is missing, builds mirav and miravdb and makes the Debian package
# build/deb/mirav_VERSION_ARCH.deb; install it with: sudo apt install ./build/deb/mirav_*.deb
set -euo pipefail
cd "$(dirname "$0")"
tools/packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what the package holds; ./test.sh builds the tests and benchmarks.
cmake --build build -j"$(nproc)" --target mirav miravdb mirav_docs
rm -f build/deb/mirav_*.deb
(cd build && cpack -G DEB -B deb)
ls build/deb/mirav_*.deb
