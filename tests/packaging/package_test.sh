#!/usr/bin/env bash
# Builds the Debian package as a technician would, with ./scripts/package.sh on a fresh copy of
# the sources (no build folder in it), and checks it:
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION APP_ID
# its files, its dependencies (each one a Debian package this machine has, at the version
# asked), the menu entry, the manual pages, the changelog, the software centre's entry
# (appstreamcli), lintian's verdict, that no program carries a RUNPATH (readelf, in the package
# and in BUILD_DIR, the suite's build), and that the unpacked programs start: the simulator
# serves and the tool opens it as COM1. Without one of the checking tools the other checks still
# run and the test ends as skipped (77).
# Installs nothing; stops exactly the processes it started.
set -uo pipefail

source_dir=$1
build=$2
version=$3
app_id=$4
source "$(dirname "$0")/../support/processes.sh"

# The sources as they are checked out, edits and new files included, without any build folder:
# what git tracks or would track, else the tree without build*/ and .git/.
copy="$work/src"
mkdir -p "$copy"
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$copy"
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$copy"
fi
if compgen -G "$copy/build*" >/dev/null; then
    fail "the copy of the sources holds a build folder: $(echo "$copy"/build*)"
fi

if ! PACKAGE_BUILD_DIR="$work/build-package" "$copy/scripts/package.sh" >"$work/package.log" 2>&1; then
    tail -n 40 "$work/package.log" >&2
    echo "FAIL: ./scripts/package.sh could not build the package from a fresh copy of the sources" >&2
    exit 1
fi
debs=("$work"/build-package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: expected one .deb, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ht2207k ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "architecture is '$(field Architecture)'"

# --- files: the programs, the menu entry and its icons, and nothing outside /usr/bin and
# /usr/share (no libraries, headers or test programs of the build)
listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/ht2207k ./usr/bin/ht2207k-sim ./usr/bin/ht2207k-cli ./usr/bin/ht2207k-trend \
    "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml" \
    ./usr/share/man/man1/ht2207k.1.gz \
    ./usr/share/man/man1/ht2207k-sim.1.gz \
    ./usr/share/man/man1/ht2207k-cli.1.gz \
    ./usr/share/man/man1/ht2207k-trend.1.gz \
    ./usr/share/man/zh_CN/man1/ht2207k.1.gz \
    ./usr/share/man/zh_CN/man1/ht2207k-sim.1.gz \
    ./usr/share/man/zh_CN/man1/ht2207k-cli.1.gz \
    ./usr/share/man/zh_CN/man1/ht2207k-trend.1.gz \
    ./usr/share/locale/zh_CN/LC_MESSAGES/ht2207k.mo \
    ./usr/share/doc/ht2207k/copyright \
    ./usr/share/doc/ht2207k/changelog.gz \
    ./usr/share/icons/hicolor/scalable/apps/ht2207k.svg \
    ./usr/share/icons/hicolor/48x48/apps/ht2207k.png \
    ./usr/share/icons/hicolor/128x128/apps/ht2207k.png \
    ./usr/share/icons/hicolor/256x256/apps/ht2207k.png \
    "./lib/systemd/system/ht2207k-gateway@.service" \
    ./usr/share/doc/ht2207k/examples/gateway.conf \
    ./etc/logrotate.d/ht2207k; do
    grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
stray=$(grep -vE '^\./(usr/?|usr/bin/.*|usr/share/.*|lib/?|lib/systemd/?|lib/systemd/system/?|lib/systemd/system/ht2207k-gateway@\.service|etc/?|etc/logrotate\.d/?|etc/logrotate\.d/ht2207k)?$' <<<"$listing")
[ -z "$stray" ] || fail "files outside /usr/bin, /usr/share, the unit and the logrotate snippet: $stray"
# The snippet is a conffile, so an admin's edits survive an upgrade.
dpkg-deb -I "$deb" conffiles 2>/dev/null | grep -qxF /etc/logrotate.d/ht2207k ||
    fail "/etc/logrotate.d/ht2207k is not a conffile: $(dpkg-deb -I "$deb" conffiles 2>&1)"

# --- dependencies: the Qt 6 runtime, the C and C++ runtimes, a CJK font and the PDFs' Latin
# font, each satisfied by a package installed here (so it is a Debian package, not a locally
# built library)
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g' | grep -v '^$')
for needed in libqt6widgets6 libqt6serialport6 libqt6gui6 libqt6core6 libc6 libstdc++6 \
    fonts-noto-cjk fonts-dejavu-core; do
    grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed: $depends"
done
satisfied() { # one "name (op version)" term
    local name op want have
    name=$(sed -E 's/[[:space:]]*\(.*//; s/[[:space:]]//g' <<<"$1")
    have=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null |
        awk '$3 == "installed" {print $4}')
    [ -n "$have" ] || return 1
    grep -q '(' <<<"$1" || return 0
    read -r op want < <(sed -E 's/.*\(([<>=]+)[[:space:]]*([^)]*)\).*/\1 \2/' <<<"$1")
    case $op in
    '>=') op=ge ;; '<=') op=le ;; '=') op=eq ;; '>>') op=gt ;; '<<') op=lt ;;
    esac
    dpkg --compare-versions "$have" "$op" "$want"
}
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
    IFS='|' read -ra alternatives <<<"$group"
    ok=false
    for term in "${alternatives[@]}"; do
        satisfied "$term" && ok=true && break
    done
    $ok || fail "dependency '$group' is not satisfied by the packages installed on this machine"
done

# --- the unpacked package
root="$work/root"
dpkg-deb -x "$deb" "$root"

# --- the programs load only the system's libraries: no RUNPATH (nor RPATH) in the package,
# and none in the build tree that names the current folder (an empty entry or ".")
for program in "$root"/usr/bin/*; do
    paths=$(readelf -d "$program" | grep -E '\((RUNPATH|RPATH)\)')
    [ -z "$paths" ] || fail "$(basename "$program") in the package has $paths"
done
for program in "$build"/app/ht2207k "$build"/cli/ht2207k-cli "$build"/sim/ht2207k-sim; do
    [ -x "$program" ] || continue
    paths=$(readelf -d "$program" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]/\2/p')
    if [ -n "$paths" ] && grep -qE '(^|:)(\.?)(:|$)' <<<"$paths"; then
        fail "$program in the build tree searches the current folder: [$paths]"
    fi
done
desktop="$root/usr/share/applications/$app_id.desktop"
if need desktop-file-validate && ! desktop-file-validate "$desktop"; then
    fail "desktop-file-validate rejects the menu entry"
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$root/usr/bin/$(entry Exec | awk '{print $1}')" ] ||
    fail "the menu entry runs '$(entry Exec)', which the package does not install in /usr/bin"
compgen -G "$root/usr/share/icons/hicolor/*/apps/$(entry Icon).*" >/dev/null ||
    fail "the menu entry's icon '$(entry Icon)' is not in the package"
grep -qE '^Categories=(.*;)?Utility;' "$desktop" || fail "the menu entry is not under Utility"
grep -qE '^Name\[en\]=.+' "$desktop" || fail "the menu entry has no English name"
grep -qE '^Comment\[en\]=.+' "$desktop" || fail "the menu entry has no English comment"

# --- the documents: every page renders without a complaint from groff and man finds the
# tool's by name; the changelog's latest entry is this version
if need man; then
    for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/zh_CN/man1/*.1.gz; do
        complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -L zh_CN -l "$page" 2>&1 >/dev/null)
        [ -z "$complaints" ] || fail "${page#"$root"}: $complaints"
    done
    # man -L zh_CN finds the Chinese page by name, and it is in Chinese. man looks into a
    # language's folder of a MANPATH, not of a -M.
    found=$(MANPATH="$root/usr/share/man" man -L zh_CN -w ht2207k-cli 2>/dev/null)
    [ "$found" = "$root/usr/share/man/zh_CN/man1/ht2207k-cli.1.gz" ] ||
        fail "man -L zh_CN does not find the Chinese ht2207k-cli(1): '$found'"
    man -l "$found" 2>/dev/null | grep -q '串口' ||
        fail "the Chinese ht2207k-cli(1) does not say 串口"
    found=$(man -M "$root/usr/share/man" -w ht2207k 2>/dev/null)
    [ "$found" = "$root/usr/share/man/man1/ht2207k.1.gz" ] ||
        fail "man does not find ht2207k(1): '$found'"
    man -l "$root/usr/share/man/man1/ht2207k.1.gz" 2>/dev/null | grep -q -- '--log' ||
        fail "ht2207k(1) does not describe --log"
fi
gzip -dc "$root/usr/share/doc/ht2207k/changelog.gz" >"$work/changelog"
latest=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$latest" = "$version" ] || fail "the changelog's latest entry is $latest, not $version"

# --- the gateway's unit: systemd-analyze verify accepts it, with its ExecStart and manual page
# taken from the unpacked package, and the example config is one ht2207k-cli reads
unit="$root/lib/systemd/system/ht2207k-gateway@.service"
grep -qxF 'ExecStart=/usr/bin/ht2207k-cli --config /etc/ht2207k/%i.conf watch' "$unit" ||
    fail "the unit does not run ht2207k-cli --config /etc/ht2207k/%i.conf watch"
grep -qxF 'ExecStopPost=/usr/bin/ht2207k-cli --config /etc/ht2207k/%i.conf mark-down' "$unit" ||
    fail "the unit does not run ht2207k-cli --config /etc/ht2207k/%i.conf mark-down after a stop"
for key in DynamicUser=yes SupplementaryGroups=dialout Restart=on-failure ReadWritePaths=/run/lock; do
    grep -qxF "$key" "$unit" || fail "the unit lacks $key"
done
if command -v systemd-analyze >/dev/null; then
    sed "s|/usr/bin/ht2207k-cli|$root/usr/bin/ht2207k-cli|g" "$unit" >"$work/ht2207k-gateway@line1.service"
    if ! verdict=$(MANPATH="$root/usr/share/man" systemd-analyze verify \
        "$work/ht2207k-gateway@line1.service" 2>&1) || [ -n "$verdict" ]; then
        fail "systemd-analyze verify: $verdict"
    fi
    exposure=$(systemd-analyze security --offline=true "$work/ht2207k-gateway@line1.service" 2>&1 |
        sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' ||
        fail "systemd-analyze security rates the unit's exposure '$exposure', above 2.0"
else
    fail "systemd-analyze is not installed"
fi
example="$root/usr/share/doc/ht2207k/examples/gateway.conf"
parsed=$("$root/usr/bin/ht2207k-cli" --config "$example" -p /nonexistent -a 1 read 2>&1)
grep -q "cannot open /nonexistent" <<<"$parsed" ||
    fail "ht2207k-cli does not take the example config: $parsed"
# mark-down, as the unit runs it after a stop, takes the example's [watch] section; the file
# goes into the scratch folder rather than /run/ht2207k.
if ! marked=$("$root/usr/bin/ht2207k-cli" --config "$example" mark-down \
    --prometheus "$work/example.prom" 2>&1) || ! grep -q '^ht2207k_up{.*} 0$' "$work/example.prom"; then
    fail "ht2207k-cli mark-down does not take the example config: $marked"
fi

# --- the software centre's entry: valid, this version, and launching the menu entry
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
if need appstreamcli; then
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        fail "appstreamcli rejects the metainfo: $(cat "$work/appstream.log")"
fi
grep -qF "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
# The window speaks English on request, and the software centre says so in English.
python3 - "$metainfo" <<'PY' || fail "the metainfo has no name and summary with xml:lang=\"en\""
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
lang = "{http://www.w3.org/XML/1998/namespace}lang"
sys.exit(0 if all(any(e.get(lang) == "en" and (e.text or "").strip() for e in root.findall(tag))
                  for tag in ("name", "summary")) else 1)
PY
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"

# --- ht2207k-trend: its own menu entry, icon, manual page and software centre entry, its
# GPL-3 said in the copyright file and the metainfo, Qt Charts among the dependencies, and
# the unpacked program reads a watch's CSV
trend_id="$app_id.trend"
for path in ./usr/bin/ht2207k-trend \
    "./usr/share/applications/$trend_id.desktop" \
    "./usr/share/metainfo/$trend_id.metainfo.xml" \
    ./usr/share/man/man1/ht2207k-trend.1.gz \
    ./usr/share/icons/hicolor/scalable/apps/ht2207k-trend.svg \
    ./usr/share/icons/hicolor/48x48/apps/ht2207k-trend.png \
    ./usr/share/icons/hicolor/128x128/apps/ht2207k-trend.png \
    ./usr/share/icons/hicolor/256x256/apps/ht2207k-trend.png; do
    grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done
trend_desktop="$root/usr/share/applications/$trend_id.desktop"
if [ -f "$trend_desktop" ]; then
    if need desktop-file-validate && ! desktop-file-validate "$trend_desktop"; then
        fail "desktop-file-validate rejects the trend's menu entry"
    fi
    grep -qxF 'Name=HT2207K 趋势图' "$trend_desktop" || fail "the trend's menu entry is not named HT2207K 趋势图"
    trend_exec=$(sed -n 's/^Exec=//p' "$trend_desktop" | awk '{print $1}')
    [ -x "$root/usr/bin/$trend_exec" ] || fail "the trend's menu entry runs '$trend_exec', not in /usr/bin"
    trend_icon=$(sed -n 's/^Icon=//p' "$trend_desktop")
    compgen -G "$root/usr/share/icons/hicolor/*/apps/$trend_icon.*" >/dev/null ||
        fail "the trend's menu entry's icon '$trend_icon' is not in the package"
fi
trend_metainfo="$root/usr/share/metainfo/$trend_id.metainfo.xml"
if [ -f "$trend_metainfo" ]; then
    if need appstreamcli; then
        appstreamcli validate --no-net "$trend_metainfo" >"$work/appstream-trend.log" 2>&1 ||
            fail "appstreamcli rejects the trend's metainfo: $(cat "$work/appstream-trend.log")"
    fi
    grep -qF '<project_license>GPL-3.0-or-later</project_license>' "$trend_metainfo" ||
        fail "the trend's metainfo does not say GPL-3.0-or-later"
    grep -qF "<launchable type=\"desktop-id\">$trend_id.desktop</launchable>" "$trend_metainfo" ||
        fail "the trend's metainfo does not launch $trend_id.desktop"
fi
copyright="$root/usr/share/doc/ht2207k/copyright"
grep -qxF 'Files: trend/*' "$copyright" && grep -qxF 'License: GPL-3+' "$copyright" &&
    grep -qF 'ht2207k-trend' "$copyright" ||
    fail "the copyright file does not give ht2207k-trend (trend/*) as GPL-3+"
grep -qxF libqt6charts6 <<<"$names" || fail "Depends lacks libqt6charts6: $depends"
if need man; then
    man -l "$root/usr/share/man/man1/ht2207k-trend.1.gz" 2>/dev/null | grep -q -- '--max-drift' ||
        fail "ht2207k-trend(1) does not describe --max-drift"
fi
printf '%s\n' "time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud" \
    "2026-12-31T10:00:00.000+01:00,1,25.00,50.00,0.00,0.00,9600" \
    "2026-12-31T10:01:00.000+01:00,1,25.10,50.00,0.00,0.00,9600" >"$work/trend.csv"
if ! trend_report=$(timeout 30 "$root/usr/bin/ht2207k-trend" --report json "$work/trend.csv" 2>"$work/trend.log"); then
    cat "$work/trend.log" >&2
    fail "the packaged ht2207k-trend could not report on a CSV"
elif ! grep -qF '"rows":2,"skipped":0' <<<"$trend_report"; then
    fail "the packaged ht2207k-trend reported '$trend_report'"
fi

# --- lintian: no error and no warning (and, should an override ever be added, none unused)
if need lintian; then
    lintian --pedantic --display-info --show-overrides "$deb" >"$work/lintian.log" 2>&1
    verdict=$(grep -E '^[EW]: |unused-override' "$work/lintian.log")
    [ -z "$verdict" ] || fail "lintian: $verdict"
fi

# --- the programs: the simulator serves a pseudo-terminal behind a link; the tool's COM1
# points at the link.
start_simulator "$root/usr/bin/ht2207k-sim" "$work/com1"
sim=${pids[-1]}

# ht2207k-cli and its manual page; unpacked, it reads the unpacked simulator (before the
# window holds the line).
grep -qxF ./usr/share/man/man1/ht2207k-cli.1.gz <<<"$listing" ||
    fail "the package lacks ./usr/share/man/man1/ht2207k-cli.1.gz"
if ! grep -qxF ./usr/bin/ht2207k-cli <<<"$listing"; then
    fail "the package lacks ./usr/bin/ht2207k-cli"
elif reading=$(timeout 30 "$root/usr/bin/ht2207k-cli" -p "$work/com1" read 2>"$work/cli.log"); then
    grep -qE '^[0-9T:.+-]+ address 1: temperature -?[0-9]+\.[0-9]{2} °C, humidity ' <<<"$reading" ||
        fail "the packaged ht2207k-cli read printed '$reading'"
else
    cat "$work/cli.log" >&2
    fail "the packaged ht2207k-cli could not read the packaged simulator"
fi

HT2207K_COM1="$work/com1" QT_QPA_PLATFORM=offscreen "$root/usr/bin/ht2207k" >"$work/tool.log" 2>&1 &
pids+=($!)
if ! wait_for 30 holds $! "$pty"; then
    cat "$work/tool.log" >&2
    fail "the packaged tool did not start and open the simulator ($pty) as COM1"
fi
kill -0 "$sim" 2>/dev/null || fail "the packaged simulator stopped while the tool opened it"

finish "package $(basename "$deb")"
