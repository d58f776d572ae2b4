#!/usr/bin/env bash
# Installs what a fresh machine lacks to build and test VANDO.
set -eu
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/png.h ] || need+=(libpng-dev)
[ -f /usr/include/readline/readline.h ] || need+=(libreadline-dev)
# The program links these in from their static archives.
lib=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
[ -f "$lib/libz.a" ] || need+=(zlib1g-dev)
[ -f "$lib/libtinfo.a" ] || need+=(libncurses-dev)
command -v tmux >/dev/null || need+=(tmux)
command -v python3 >/dev/null || need+=(python3)
# Plans: TOML plans, SQLite results (and the sqlite3 shell the tests query).
[ -f /usr/include/toml++/toml.h ] || need+=(libtomlplusplus-dev)
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
command -v sqlite3 >/dev/null || need+=(sqlite3)
# Charts: cairo with a DejaVu font; rsvg-convert renders the SVG in the tests.
[ -f /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
# vando serve: cpp-httplib; its tests: curl, and a real browser (Debian's
# Chromium and its driver through Selenium, run by Debian's python3).
[ -f /usr/include/httplib.h ] || need+=(libcpp-httplib-dev)
command -v curl >/dev/null || need+=(curl)
[ -x /usr/bin/chromium ] || need+=(chromium)
[ -x /usr/bin/chromedriver ] || need+=(chromium-driver)
[ -x /usr/bin/python3 ] || need+=(python3)
/usr/bin/python3 -c 'import selenium' 2>/dev/null || need+=(python3-selenium)
# The Slurm test runs a one-node cluster of its own.
command -v slurmctld >/dev/null || need+=(slurmctld)
command -v slurmd >/dev/null || need+=(slurmd)
command -v sbatch >/dev/null || need+=(slurm-client)
command -v munged >/dev/null || need+=(munge)
# The fuzz targets are built with clang's libFuzzer.
command -v clang++-14 >/dev/null || need+=(clang-14)
ls /usr/lib/llvm-14/lib/clang/14*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    echo "VANDO needs: ${need[*]}.  Run:  sudo apt-get install -y ${need[*]}" >&2
    exit 1
  fi
fi
