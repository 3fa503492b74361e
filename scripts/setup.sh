#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need. Safe to run again: it asks
# apt only for what is missing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libsdl2-ttf-dev libpng-dev fonts-dejavu-core
    libcurl4-openssl-dev nlohmann-json3-dev libre2-dev
    libzip-dev zipcmp zipmerge ziptool zip zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    xvfb xauth xdotool python3 time
    clang libclang-rt-14-dev
    default-jdk-headless
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
