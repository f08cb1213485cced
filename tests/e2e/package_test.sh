#!/usr/bin/env bash
# The Debian package: made with CPack from the tested build, checked with Debian's and
# freedesktop.org's own validators, unpacked into a scratch root and started from there.
set -euo pipefail
source "$(dirname -- "$0")/lib.sh"
e2e_setup "$@"

SOURCE_DIR=$(cd -- "$(dirname -- "$0")/../.." && pwd)
BUILD_DIR=$(dirname -- "$(dirname -- "$TOCKBELL_BIN")")
METAINFO_ID=io.github.tockbell.Tockbell
DESKTOP_ID=$METAINFO_ID.desktop
ICON_SIZES=(16 22 24 32 48 64 128)
LOGS=$E2E_ARTIFACTS/logs

tool_missing=""
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file lintian desktop-file-validate \
  appstreamcli man identify gdb readelf apt-get; do
  command -v "$tool" >/dev/null || tool_missing+=" $tool"
done
[[ -z $tool_missing ]] ||
  abort "missing tools:$tool_missing (Debian packages: dpkg-dev file lintian desktop-file-utils appstream man-db imagemagick gdb binutils)"
[[ -f $BUILD_DIR/CPackConfig.cmake ]] ||
  abort "no CPackConfig.cmake in $BUILD_DIR: the build does not include packaging/install.cmake"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
VERSION=$(cache_value CMAKE_PROJECT_VERSION)
[[ -n $VERSION ]] || abort "no CMAKE_PROJECT_VERSION in $BUILD_DIR/CMakeCache.txt"
AUTOSTART_OPTION=$(cache_value TOCKBELL_INSTALL_AUTOSTART)

WORK=$(mktemp -d "$TMPDIR/package.XXXXXX")
ROOT=$WORK/root
mkdir -p -- "$ROOT"

# The value of KEY in [GROUP] of a desktop entry FILE.
desktop_value() {
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { current = $0; next }
    current == group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# --- making the package -------------------------------------------------------------------
if ! cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$WORK/out" >"$LOGS/cpack.log" 2>&1; then
  abort "cpack failed (see $LOGS/cpack.log)"
fi
ARCH=$(dpkg --print-architecture)
DEB=$WORK/out/tockbell_${VERSION}_$ARCH.deb
DBGSYM=$WORK/out/tockbell-dbgsym_${VERSION}_$ARCH.ddeb
assert_eq "$(basename -- "$DEB") $(basename -- "$DBGSYM")" "$(cd "$WORK/out" && echo *.deb *.ddeb)" \
  "cpack made the package and its debug-symbols package"
[[ -f $DEB && -f $DBGSYM ]] || abort "no package or no debug package in $WORK/out"
cp -- "$DEB" "$DBGSYM" "$E2E_ARTIFACTS/"

# --- control fields -----------------------------------------------------------------------
field() { dpkg-deb -f "$DEB" "$1"; }
assert_eq tockbell "$(field Package)" "Package"
assert_eq "$VERSION" "$(field Version)" "Version is the project's"
assert_eq "$(dpkg --print-architecture)" "$(field Architecture)" "Architecture"
assert_match "$(field Maintainer)" '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' "Maintainer is a name and an address"
assert_match "$(field Description)" $'^[^\n]{10,79}\n .{10,}' "Description has a synopsis and a long text"
depends=$(field Depends)
printf '%s\n' "$depends" >"$LOGS/depends.txt"
# Versioned library dependencies are what dpkg-shlibdeps writes; nobody lists them by hand here.
assert_match "$depends" 'libqt6widgets6 \(>= [0-9]' "Depends has Qt Widgets from dpkg-shlibdeps"
assert_match "$depends" 'libc6 \(>= [0-9]' "Depends has libc6 from dpkg-shlibdeps"
assert_match "$depends" 'libsndfile1 \(>= [0-9]' "Depends has libsndfile1 from dpkg-shlibdeps"
assert_match "$depends" 'libxi6' "Depends has libxi6 from dpkg-shlibdeps"
# The X11 platform plugin is in libqt6gui6; qt6-qpa-plugins holds only VNC and touch plugins.
assert_eq "" "$(grep -o 'qt6-qpa-plugins' <<<"$depends" || true)" "Depends does not name qt6-qpa-plugins"
assert_eq qt6-wayland "$(field Suggests)" "Suggests the Qt Wayland platform plugin"

# --- contents -------------------------------------------------------------------------------
dpkg-deb -c "$DEB" >"$LOGS/contents.txt"
# "MODE OWNER PATH" for each entry.
contents=$(awk '{ print $1, $2, $6 }' "$LOGS/contents.txt")
listed() {
  grep -qxF -- "$1 root/root ./$2" <<<"$contents"
}
check "lists usr/bin/tockbell, executable" listed -rwxr-xr-x usr/bin/tockbell
expected_files=(
  "usr/share/applications/$DESKTOP_ID"
  "usr/share/metainfo/$METAINFO_ID.metainfo.xml"
  usr/share/icons/hicolor/scalable/apps/tockbell.svg
  usr/share/man/man1/tockbell.1.gz
  usr/share/tockbell/tockbell-autostart.desktop
  usr/share/doc/tockbell/copyright
  usr/share/doc/tockbell/changelog.gz
  usr/share/doc/tockbell/README.Debian
)
for size in "${ICON_SIZES[@]}"; do
  expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/tockbell.png")
done
for path in "${expected_files[@]}"; do
  check "lists $path, mode 644" listed -rw-r--r-- "$path"
done
assert_eq "" "$(awk '$2 != "root/root"' <<<"$contents")" "every entry belongs to root"
assert_eq "" "$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<<"$contents")" "every folder has mode 755"
assert_eq "" "$(grep -F '.desktop' <<<"$contents" | grep -v -e "/$DESKTOP_ID\$" -e /tockbell-autostart.desktop -e /etc/xdg/autostart/ || true)" \
  "no desktop file but the menu entry and the autostart entry"

dbgfield() { dpkg-deb -f "$DBGSYM" "$1"; }
assert_eq tockbell-dbgsym "$(dbgfield Package)" "the debug package's name"
assert_eq "tockbell (= $VERSION)" "$(dbgfield Depends)" "the debug package needs exactly this version"
assert_eq debug "$(dbgfield Section)" "the debug package's section"
assert_eq debug-symbols "$(dbgfield Auto-Built-Package)" "the debug package says what it is"
dpkg-deb -c "$DBGSYM" >"$LOGS/dbgsym-contents.txt"
assert_eq "" "$(awk '$2 != "root/root" || ($1 ~ /^-/ && $1 != "-rw-r--r--")' "$LOGS/dbgsym-contents.txt")" \
  "the debug package's files belong to root, mode 644"
if [[ $AUTOSTART_OPTION == ON ]]; then
  check "TOCKBELL_INSTALL_AUTOSTART=ON: lists etc/xdg/autostart/tockbell.desktop" \
    listed -rw-r--r-- etc/xdg/autostart/tockbell.desktop
else
  assert_eq "" "$(grep ' \./etc/' <<<"$contents" || true)" "nothing under /etc while TOCKBELL_INSTALL_AUTOSTART is off"
fi

# --- lintian ------------------------------------------------------------------------------
lintian_status=0
# Both at once, as a release uploads them: lintian then sees they come from one source.
lintian --pedantic --info --display-experimental "$DEB" "$DBGSYM" >"$LOGS/lintian.txt" 2>&1 || lintian_status=$?
assert_eq 0 "$lintian_status" "lintian passes (see $LOGS/lintian.txt)"
assert_eq "" "$(grep -E '^[EWIPX]: ' "$LOGS/lintian.txt" || true)" "lintian has no tag at all, down to pedantic"

# apt resolves both against this system's packages; --simulate installs nothing.
apt_status=0
apt-get install --simulate --no-install-recommends "$DEB" "$DBGSYM" >"$LOGS/apt-simulate.txt" 2>&1 || apt_status=$?
assert_eq "0: tockbell tockbell-dbgsym" \
  "$apt_status: $(awk '$1 == "Inst" { print $2 }' "$LOGS/apt-simulate.txt" | sort | paste -sd ' ')" \
  "apt can install the package and its debug package (see $LOGS/apt-simulate.txt)"

# --- the unpacked files -------------------------------------------------------------------
dpkg-deb -x "$DEB" "$ROOT" || abort "dpkg-deb -x failed"
dpkg-deb -x "$DBGSYM" "$ROOT" || abort "dpkg-deb -x failed for the debug package"
share=$ROOT/usr/share
desktop=$share/applications/$DESKTOP_ID
autostart=$share/tockbell/tockbell-autostart.desktop
metainfo=$share/metainfo/$METAINFO_ID.metainfo.xml

check "desktop-file-validate passes for the menu entry" \
  desktop-file-validate "$desktop"
check "desktop-file-validate passes for the autostart entry" \
  desktop-file-validate "$autostart"
assert_eq "Токбелл" "$(desktop_value "$desktop" "Desktop Entry" Name)" "menu entry Name"
assert_eq tockbell "$(desktop_value "$desktop" "Desktop Entry" Exec)" "menu entry Exec"
assert_eq tockbell "$(desktop_value "$desktop" "Desktop Entry" Icon)" "menu entry Icon"
assert_eq "Utility;Clock;" "$(desktop_value "$desktop" "Desktop Entry" Categories)" "menu entry Categories"
assert_match "$(desktop_value "$desktop" "Desktop Entry" Comment)" '^[ -~]+$' "an English Comment"
check "a Russian Comment[ru]" grep -qP '^Comment\[ru\]=.*\p{Cyrillic}' "$desktop"
action=$(desktop_value "$desktop" "Desktop Entry" Actions)
action=${action%%;*}
check "the menu entry has a desktop action" test -n "$action"
assert_eq "tockbell /SET" "$(desktop_value "$desktop" "Desktop Action $action" Exec)" "the action opens the settings"
assert_eq tockbell "$(desktop_value "$autostart" "Desktop Entry" Exec)" "autostart entry Exec"

as_status=0
appstreamcli validate --no-net --strict "$metainfo" >"$LOGS/appstream.txt" 2>&1 || as_status=$?
assert_eq 0 "$as_status" "appstreamcli validate --no-net passes (see $LOGS/appstream.txt)"
as_status=0
appstreamcli validate-tree --no-net --strict "$ROOT" >"$LOGS/appstream-tree.txt" 2>&1 || as_status=$?
assert_eq 0 "$as_status" "appstreamcli validate-tree --no-net passes (see $LOGS/appstream-tree.txt)"
assert_eq "$DESKTOP_ID" "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")" \
  "the AppStream launchable is the menu entry"
assert_eq GPL-3.0-or-later "$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")" \
  "the AppStream project licence"
assert_eq "" "$(grep -oE 'https?://[^<"]*\.example(\.[a-z]+)?(/[^<"]*)?' "$metainfo" || true)" \
  "the AppStream data names no placeholder web address"
release=$(sed -n 's/.*<release[^>]* version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
assert_eq "$VERSION" "$release" "the newest AppStream release is the package's version"
for shot in $(sed -n 's|.*<image[^>]*>[^<]*/screenshots/\([^<]*\)</image>.*|\1|p' "$metainfo"); do
  check "screenshot $shot is in packaging/screenshots" test -s "$SOURCE_DIR/packaging/screenshots/$shot"
done

for size in "${ICON_SIZES[@]}"; do
  assert_eq "${size}x${size}" "$(identify -format '%wx%h' "$share/icons/hicolor/${size}x${size}/apps/tockbell.png")" \
    "the ${size}x${size} icon's size"
done

zcat "$ROOT/usr/share/doc/tockbell/changelog.gz" >"$WORK/changelog"
assert_eq "$VERSION" "$(dpkg-parsechangelog -l "$WORK/changelog" -S Version)" "the changelog's version"
is_stripped() { [[ $(file -b "$1") == *", stripped"* ]]; }
check "the binary is stripped" is_stripped "$ROOT/usr/bin/tockbell"
build_id=$(readelf -n "$ROOT/usr/bin/tockbell" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
debug_file=usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
check "the debug package holds the binary's symbols under its build id" test -s "$ROOT/$debug_file"
assert_eq "$(basename -- "$debug_file")" "$(readelf --string-dump=.gnu_debuglink "$ROOT/usr/bin/tockbell" |
  sed -n 's/^ *\[ *0\] *//p')" "the binary's .gnu_debuglink names the debug file"
# What a user does with a crash: gdb finds the source lines through the installed debug package.
where_main() {
  gdb -nx -batch -iex "set debug-file-directory $1" -ex "info line main" "$ROOT/usr/bin/tockbell" 2>&1
}
assert_match "$(where_main "$ROOT/usr/lib/debug")" 'Line [0-9]+ of ".*/main\.cpp"' "gdb reads main's source line from the debug package"
# The stripped binary may not even name main: nothing it links asks for the symbol.
assert_match "$(where_main "$WORK/no-debug")" 'No line number information|Function "main" not defined' "without the debug package there are no source lines"
copyright=$ROOT/usr/share/doc/tockbell/copyright
check "the copyright file is machine-readable and says GPL-3+" \
  grep -qx 'License: GPL-3+' "$copyright"
check "the copyright file points to the full licence text" \
  grep -qF /usr/share/common-licenses/GPL-3 "$copyright"
check "the source tree carries the full GPL-3 text" cmp -s "$SOURCE_DIR/LICENSE" /usr/share/common-licenses/GPL-3
assert_eq tockbell "$(readlink "$ROOT/usr/share/doc/tockbell-dbgsym")" "the debug package's documentation is tockbell's"

manpage=$share/man/man1/tockbell.1.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" >/dev/null 2>"$LOGS/man-warnings.txt" || true
assert_eq "" "$(cat "$LOGS/man-warnings.txt")" "man reports no warnings for tockbell.1"
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manpage" 2>/dev/null >"$LOGS/tockbell.1.txt"
man_text=$(<"$LOGS/tockbell.1.txt")
assert_match "$man_text" "Tockbell $VERSION" "the manual page names the package's version"
for word in /SET /MES "Получена неизвестная командная строка!" Tockbell/Tockbell.ini XDG_CONFIG_HOME \
  Ctrl+Shift+F1 "EXIT STATUS" "Tockbell.ini.bad-" tockbell-autostart.desktop; do
  check "the manual page mentions $word" grep -qF -- "$word" "$LOGS/tockbell.1.txt"
done
for key in CaptionString MessageString SoundString MessageIcon MessageTime FormColor MessageColor \
  UseTransEffect PlaySound AlwaysOnTop UseHotKeys UseRoundedEffect FormTop FormLeft \
  MessageAlignment FrameColor TransparencyLevel ChangeCaptionFont FontColor FontName FontSize \
  FontBold FontItalic FontUnderline FontStrikethru FontCharset; do
  check "the manual page explains the key $key" grep -qw -- "$key" "$LOGS/tockbell.1.txt"
done
docs_status=0
bash "$SOURCE_DIR/tests/package/docs_agree.sh" "$manpage" "$SOURCE_DIR/README.md" >"$LOGS/docs-agree.txt" 2>&1 ||
  docs_status=$?
sed 's/^/  /' "$LOGS/docs-agree.txt"
assert_eq 0 "$docs_status" "the manual page's command line, exit status, environment, hot key and hand-editing rules are the README's"
check "README.Debian tells how to enable the autostart entry for one user" \
  grep -qF "/usr/share/tockbell/tockbell-autostart.desktop ~/.config/autostart/" \
  "$ROOT/usr/share/doc/tockbell/README.Debian"

# --- the system-wide autostart option -----------------------------------------------------
# A configuration of its own; its autostart component installs without building anything.
if cmake -S "$SOURCE_DIR" -B "$WORK/autostart-build" -DTOCKBELL_INSTALL_AUTOSTART=ON \
  -DTOCKBELL_BUILD_TESTS=OFF -DTOCKBELL_BUILD_BENCH=OFF >"$LOGS/autostart-cmake.log" 2>&1 &&
  DESTDIR=$WORK/autostart-root cmake --install "$WORK/autostart-build" --component autostart \
    >>"$LOGS/autostart-cmake.log" 2>&1; then
  check "TOCKBELL_INSTALL_AUTOSTART=ON installs /etc/xdg/autostart/tockbell.desktop" \
    cmp -s "$autostart" "$WORK/autostart-root/etc/xdg/autostart/tockbell.desktop"
  check "TOCKBELL_INSTALL_AUTOSTART=ON marks it as a conffile" \
    grep -qx /etc/xdg/autostart/tockbell.desktop "$WORK/autostart-build/packaging/conffiles"
else
  fail "configuring with TOCKBELL_INSTALL_AUTOSTART=ON (see $LOGS/autostart-cmake.log)"
fi

# --- running the unpacked program ---------------------------------------------------------
export PATH=$ROOT/usr/bin:$PATH
export XDG_DATA_DIRS=$share:/usr/local/share:/usr/share
TOCKBELL_BIN=$ROOT/usr/bin/tockbell

# Every installed package that the dependency list $1 pulls in, directly or not, one a line, with
# the essential packages that every system has. Any installed alternative counts, and so does
# every installed package that provides a name.
dependency_closure() {
  local essential
  essential=$(dpkg-query -W -f '${Essential} ${Package}\n' | awk '$1 == "yes" { printf "%s, ", $2 }')
  dpkg-query -W -f '${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n' |
    awk -F '\t' -v roots="$essential$1" '
      function names(field, list,   parts, n, i, count, name) {
        gsub(/\([^)]*\)/, "", field)
        gsub(/:[a-z0-9]+/, "", field)
        n = split(field, parts, /[,|]/)
        for (i = 1; i <= n; i++) {
          name = parts[i]
          gsub(/[ \t]/, "", name)
          if (name != "") list[++count] = name
        }
        return count
      }
      $1 ~ /^ii/ {
        installed[$2] = 1
        depends[$2] = $4
        count = names($3, provided)
        for (i = 1; i <= count; i++) providers[provided[i]] = providers[provided[i]] " " $2
      }
      END {
        tail = names(roots, queue)
        for (head = 1; head <= tail; head++) {
          name = queue[head]
          count = split(((name in installed) ? name : "") providers[name], found, " ")
          for (i = 1; i <= count; i++) {
            if (found[i] in seen) continue
            seen[found[i]] = 1
            print found[i]
            more = names(depends[found[i]], next_names)
            for (j = 1; j <= more; j++) queue[++tail] = next_names[j]
          }
        }
      }'
}

# The files a running process has mapped, outside the unpacked package, one a line.
mapped_files() {
  awk -v root="$ROOT/" '$6 ~ /^\// && index($6, root) != 1 { print $6 }' "/proc/$1/maps" | sort -u
}

# "PACKAGE PATH" for each path read, from dpkg's file lists; merged /usr is looked up under both
# names, and a file no package holds gets the owner "-".
file_owners() {
  local path owner
  while IFS= read -r path; do
    owner=$( { dpkg-query -S -- "$path" || dpkg-query -S -- "${path#/usr}"; } 2>/dev/null | head -n 1) || owner=""
    owner=${owner%%: /*}
    owner=${owner%%:*}
    printf '%s %s\n' "${owner:--}" "$path"
  done
}

program_window() {
  local id
  for id in $(managed_windows); do
    [[ $(window_pid "$id") == "$1" ]] && printf '%s\n' "$id"
  done
  return 0
}

wait_for_program_window() {
  _deadline "${2:-15}"
  until [[ -n $(program_window "$1") ]]; do
    _expired && return 1
    sleep 0.1
  done
}

create_default_store
start_tockbell
resident=$TOCKBELL_PID
check "the unpacked program docks its tray icon" wait_for_tray_icon "$resident" 15
# Asked once the icon is there: just after the start the shell may not have run exec yet.
assert_eq "$TOCKBELL_BIN" "$(readlink -f "/proc/$resident/exe")" "the running program is the unpacked one"
# Docking comes before the first paint; the icon counts as shown once it has more than one colour.
icon_colours() {
  import -window "$1" "$WORK/icon.png" 2>/dev/null && identify -format '%k' "$WORK/icon.png" 2>/dev/null
}
wait_for_icon_picture() {
  local colours
  _deadline 15
  while :; do
    colours=$(icon_colours "$1") || colours=0
    ((colours > 1)) && return 0
    _expired && return 1
    sleep 0.1
  done
}
icon=$(tray_icon_windows | head -n 1)
if [[ -n $icon ]]; then
  check "the docked icon shows a picture" wait_for_icon_picture "$icon"
  screenshot resident >/dev/null
  screenshot tray-icon "$icon" >/dev/null
fi
mapped_files "$resident" >"$WORK/mapped.txt"
stop_tockbell "$resident"

start_tockbell /SET
check "the desktop action's command opens a window" wait_for_program_window "$TOCKBELL_PID" 15
screenshot settings >/dev/null
mapped_files "$TOCKBELL_PID" >>"$WORK/mapped.txt"
stop_tockbell

# --- running with the declared dependencies only ------------------------------------------
# What the program loaded, shared objects and Qt plugins included, must come from packages its
# Depends pull in. Beyond those it may use what its Recommends bring, libXcursor (with
# libXrender), which Qt's X11 plugin opens only if it is there and does without otherwise, and
# Qt's SVG plugins, which draw the icon theme's pictures of the style's icons where they are
# installed (the program's own pictures are PNG).
{
  dependency_closure "$depends"
  printf '%s\n' libxcursor1 libxrender1 libqt6svg6
  dependency_closure "$(field Recommends)"
} | sort -u >"$LOGS/dependency-closure.txt"
sort -u "$WORK/mapped.txt" | file_owners >"$LOGS/mapped-files.txt"
check "the program ran on the X11 platform plugin from libqt6gui6" \
  grep -qE '^libqt6gui6 .*/platforms/libqxcb\.so$' "$LOGS/mapped-files.txt"
assert_eq "" "$(awk 'NR == FNR { declared[$1] = 1; next }
  !($1 in declared) && ($1 != "-" || $2 ~ /\.so([.]|$)/)' "$LOGS/dependency-closure.txt" "$LOGS/mapped-files.txt")" \
  "every shared object the running program mapped is in a package its Depends pull in"
assert_eq "" "$(grep -x qt6-qpa-plugins "$LOGS/dependency-closure.txt" || true)" \
  "qt6-qpa-plugins is not pulled in"

e2e_finish
