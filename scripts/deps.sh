#!/usr/bin/env bash
# The one list of Debian packages the project needs, and what for. Installs only
# what is missing: "deps.sh run" what building and running the programs needs,
# "deps.sh" (or "deps.sh all") also what the tests, benchmarks and fuzzing need.
set -euo pipefail

# package              needed to
packages=(
  "cmake               run"
  "ninja-build         run"
  "g++                 run"
  "lld                 run"   # links the programs and the many test programs in a third of ld's time
  "qt6-base-dev        run"
  "libxcb1-dev         run"
  "pkgconf             run"   # finds libxcb
  "libssl-dev          run"
  "libzxcvbn-dev       run"   # the companion's audit estimates password strength with zxcvbn
  "qt6-translations-l10n run" # Qt's own texts (context menus) in Russian
  "go-md2man           run"   # the manual pages, from Markdown
  "libwayland-dev      run"   # the clipboard helper's own Wayland selection: Qt 6.4's never has a focus serial
  "clang               all"   # the fuzzing build
  "libclang-rt-dev     all"   # libFuzzer and the sanitizer runtimes for clang
  "keepassxc           all"   # the companion's round trips through KeePassXC
  "weston              all"   # a headless Wayland compositor for the Wayland test
  "qt6-wayland         all"   # Qt's Wayland platform, for that test
  "strace              all"   # counts the audit benchmark's reads of the breach list
  "gdb                 all"   # the stacks of a test program that hangs, in that test's report
  "fonts-liberation2   all"   # the installed copy of the program's own fonts, which
  "fontconfig          all"   # the font test hides (fc-list), with DejaVu
  "fonts-dejavu-core   all"   # standing in for them
  "dpkg-dev            all"   # dpkg-shlibdeps: the Debian package's dependencies
  "lintian             all"   # checks the Debian package
  "qt6-base-private-dev run"  # Qt's Wayland connection for the clipboard helper; in-process accessibility tests
  "xvfb                all"   # the X server of the accessibility tests
  "openbox             all"   # a window manager there, so that windows take the focus
  "dbus-daemon         all"   # their private session bus
  "dbus-bin            all"   # dbus-send, which switches accessibility on there
  "at-spi2-core        all"   # the accessibility bus and its registry
  "python3-pyatspi     all"   # the client that reads the program's accessible tree
  "orca                all"   # the screen reader whose speech the tests read
  "zenity              all"   # a GTK password entry, Orca's key echo heard as control
  "xdotool             all"   # types and clicks on the Xvfb
  "xclip               all"   # reads what the entry window and the companion's clip copied
  "wl-clipboard        all"   # wl-copy and wl-paste: the clipboard of the Wayland clip test
  "man-db              all"   # renders the manual pages in their test
  "bash-completion     all"   # the companion's completion, in its test
  "appstream           all"   # validates the AppStream metainfo
)

wanted=${1:-all}
missing=()
for entry in "${packages[@]}"; do
  read -r package purpose _ <<< "$entry"
  [[ $wanted == all || $purpose == run ]] || continue
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}" >&2
  sudo_cmd=()
  ((EUID == 0)) || sudo_cmd=(sudo)
  # apt's own lines only when it fails: a first run installs hundreds of packages.
  log=$(mktemp)
  if ! { "${sudo_cmd[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
       > "$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Installing the packages failed; apt-get's output is above." >&2
    exit 1
  fi
  rm -f "$log"
  echo "Installed ${#missing[@]} packages." >&2
fi
