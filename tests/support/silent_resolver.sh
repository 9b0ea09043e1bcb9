#!/bin/sh
# silent_resolver.sh COMMAND [ARG...]: runs COMMAND as root in mount and network namespaces of
# its own, where /etc/resolv.conf names 127.0.0.1 alone: a resolver there that never answers
# (the command's own socket on port 53) makes every name lookup wait, as on a site whose DNS
# server is gone. Nothing is changed on the machine. Without root or the right to unshare, the
# test exits 77 (skipped).
set -u
skip() {
    echo "SKIP: $*" >&2
    exit 77
}
command -v unshare >/dev/null || skip "unshare is not installed"
command -v ip >/dev/null || skip "ip (iproute2) is not installed"
[ "$(id -u)" = 0 ] || skip "namespaces of the test's own need root"
unshare -m -n true 2>/dev/null || skip "no right to make mount and network namespaces"
HT2207K_OUTER_MOUNT_NS=$(readlink /proc/self/ns/mnt)
export HT2207K_OUTER_MOUNT_NS
exec unshare -m -n sh -c '
    set -e
    mount --make-rprivate /
    [ "$(readlink /proc/self/ns/mnt)" != "$HT2207K_OUTER_MOUNT_NS" ]
    ip link set lo up
    conf=$(mktemp)
    trap "rm -f \"$conf\"" EXIT
    printf "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n" >"$conf"
    mount --bind "$conf" /etc/resolv.conf
    "$@"' silent_resolver "$@"
