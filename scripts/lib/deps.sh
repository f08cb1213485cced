# shellcheck shell=bash
# Debian packages needed to build, run and test Tockbell. Sourced by scripts/run and scripts/test.
# To add a package, append it to TOCKBELL_DEPS below (one or more per line).

TOCKBELL_DEPS=(
  # build, and the format check (the clang-format version it expects: cmake/format.cmake)
  cmake g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsndfile1-dev libpulse-dev libx11-dev libxi-dev libxcb1-dev
  # unit tests and benchmarks
  libgtest-dev libbenchmark-dev
  # end-to-end tests: a private X session with a tray, input and screenshots
  xvfb openbox trayer xdotool x11-utils x11-apps imagemagick
  # a larger font dpi (xrdb) and text offered on the clipboard and the X11 selection
  x11-xserver-utils xclip
  fonts-liberation fonts-dejavu-core
  pulseaudio pulseaudio-utils sox xcompmgr dbus-x11 xrestop
  # a dark desktop theme: Qt's GTK platform theme (GTK's Adwaita:dark comes with GTK)
  qt6-gtk-platformtheme
  # the hot key through the desktop portal: a private bus with a mock portal
  dbus-daemon python3-dbusmock
  # what screen readers read: the accessibility bus and a client of its registry
  at-spi2-core python3-pyatspi
  # package checks
  lintian desktop-file-utils appstream dpkg-dev file man-db gdb
  # sanitizer and fuzz stages of scripts/test: clang with libFuzzer, symbolized reports
  clang libclang-rt-14-dev llvm-14
)

# Prints, one a line, those of the given packages that are not fully installed.
tockbell_missing_packages() {
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) || status=""
    [[ "$status" == "install ok installed" ]] || printf '%s\n' "$pkg"
  done
}

# Installs whatever of TOCKBELL_DEPS (plus any packages given as arguments) is missing.
# Does nothing, not even apt-get update, when everything is present.
tockbell_install_deps() {
  local -a missing sudo=()
  mapfile -t missing < <(tockbell_missing_packages "${TOCKBELL_DEPS[@]}" "$@")
  ((${#missing[@]} == 0)) && return 0

  if ((EUID != 0)); then
    command -v sudo >/dev/null || {
      echo "deps: missing packages (${missing[*]}) and no sudo to install them" >&2
      return 1
    }
    sudo=(sudo)
  fi
  echo "deps: installing ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q "${missing[@]}"
}
