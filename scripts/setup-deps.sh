#!/usr/bin/env bash
# Installs everything the tool needs to build, run and test on Debian 12, from a bare system
# on. Idempotent: when every package is already there it installs nothing and says so once.
set -euo pipefail

packages=(
    build-essential g++ clang cmake ninja-build pkg-config git
    libgtest-dev libgmock-dev
    libcli11-dev nlohmann-json3-dev
    qt6-base-dev qt6-serialport-dev libgl-dev
    # The window's English: lupdate and lrelease, and CMake's Qt6LinguistTools.
    qt6-l10n-tools qt6-tools-dev
    fonts-noto-cjk
    xvfb xauth x11-apps imagemagick
    socat mbpoll curl openssl
    libmodbus-dev libmosquitto-dev
    mosquitto mosquitto-clients prometheus prometheus-node-exporter influxdb ser2net
    desktop-file-utils file
    lintian appstream man-db systemd
    # The manual pages' Chinese: po4a makes them from the English ones and po/man/*.po.
    po4a
    # Tests: the -o file rotated by Debian's own logrotate during a watch.
    logrotate
    # Tests: the scripted MQTT broker and the check of the includes against the rooms table.
    python3
    # Tests: what a watch's cycle asks of the kernel.
    strace
    libclang-rt-14-dev
    # ht2207k-trend: Qt Charts (whose CMake files need Qt OpenGL's, not pulled in) and Qt SVG
    # for the chart, and a German locale's sources for the test of a comma-decimal desktop.
    qt6-charts-dev libqt6opengl6-dev qt6-svg-dev locales
    # ht2207k-trend's PDFs: their Latin text in DejaVu Sans (the Chinese in Noto Sans CJK
    # above), and the tests read them back with poppler's pdftotext, pdfinfo and pdfimages.
    fonts-dejavu-core poppler-utils
    # bench/trend.sh: gnuplot's pdfcairo, the peer of the PDF report.
    gnuplot-nox
    # ht2207k-cli's and ht2207k-sim's catalogue: xgettext makes the template, msgfmt compiles
    # po/*.po at build time (and checks them in the tests); the zh_CN tests build their
    # locale with localedef from the locales package's sources.
    gettext
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup-deps: all build and test dependencies are installed"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# Another apt or dpkg (unattended-upgrades on a fresh machine, a second terminal) may hold
# apt's locks: wait for it, up to this long in all, rather than fail at once.
lock_timeout=600
eval "$(apt-config shell lists Dir::State::Lists/d status Dir::State::status/f)"
lists_lock="${lists%/}/lock"
dpkg_lock="$(dirname "$status")/lock-frontend"

# lock_holder FILE: "process PID (NAME)" for the process that holds a lock on FILE, as
# /proc/locks tells it; empty when none does or it cannot tell.
lock_holder() {
    local major minor inode pid name
    read -r major minor inode < <(stat -L -c '%Hd %Ld %i' "$1" 2>/dev/null) || return 0
    pid=$(awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
        '$2 != "->" && $6 == id { print $5; exit }' /proc/locks 2>/dev/null)
    [ -n "$pid" ] || return 0
    name=$(cat "/proc/$pid/comm" 2>/dev/null) || name=unknown
    echo "process $pid ($name)"
}

# wait_for_lock FILE: returns once no process holds FILE, saying for whom it waits; after
# lock_timeout seconds in all it goes on, and apt says what holds it.
wait_for_lock() {
    local holder said=""
    while holder=$(lock_holder "$1") && [ -n "$holder" ] && [ "$SECONDS" -lt "$lock_timeout" ]; do
        if [ "$holder" != "$said" ]; then
            echo "setup-deps: waiting for $1, held by $holder (at most ${lock_timeout} s in all)"
            said=$holder
        fi
        sleep 1
    done
}

# apt-get waits for dpkg's lock itself, for what is left of lock_timeout; apt 2.6's update
# does not wait for the lists' lock, so that wait is ours, and taken again if another update
# took the lock in between.
apt_get() {
    local left=$((lock_timeout - SECONDS))
    $sudo apt-get -o DPkg::Lock::Timeout=$((left > 0 ? left : 0)) "$@"
}

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
wait_for_lock "$lists_lock"
until apt_get update -qq; do
    [ -n "$(lock_holder "$lists_lock")" ] && [ "$SECONDS" -lt "$lock_timeout" ] || exit 1
    wait_for_lock "$lists_lock"
done
wait_for_lock "$dpkg_lock"
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup-deps: done"
