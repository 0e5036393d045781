#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq \
  cmake g++ ninja-build pkg-config clang libclang-rt-14-dev clang-format \
  libtiff-dev libtiff-tools libxerces-c-dev libxalan-c-dev libpugixml-dev \
  liblz4-dev libjpeg-dev default-jdk-headless \
  libgtest-dev libgmock-dev libbenchmark-dev valgrind imagemagick dpkg-dev file lintian >/dev/null
