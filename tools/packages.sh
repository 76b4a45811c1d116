#!/usr/bin/env bash
# Installs the Debian packages the build, the program, its Debian package and the tests need, when
# any is missing.
set -euo pipefail
pkgs=(cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
      libpq-dev postgresql libsqlite3-dev libssl-dev libzip-dev fonts-liberation fonts-dejavu-core poppler-utils
      qt6-translations-l10n clang libclang-rt-14-dev
      dpkg-dev file lintian desktop-file-utils appstream man-db fontconfig)
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Устанавливаются пакеты: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
