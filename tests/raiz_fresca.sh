#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The test command on a fresh Debian, as a newcomer's machine and CI meet
# it: a minimal root of the given release, holding only git, is made with
# mmdebstrap; the committed project is cloned into it and .ci/run runs
# there twice:
#   1. as CI runs it: as root, in a clone outside the home folder, with
#      CI=true and no standard input; it installs every package it needs;
#   2. as the README's user: a user of no privilege, in a clone inside its
#      home folder, on the packages the first run installed.
# Not part of the test run, since it installs hundreds of packages; run it
# for both releases before a change to .ci/run, the package lists or a
# toolchain.  It needs root, mmdebstrap, and a few GB under the folder.
#
#   tests/raiz_fresca.sh RELEASE [FOLDER]
#
# RELEASE is bookworm (Debian 12) or trixie (Debian 13).  The root is made
# in FOLDER (a fresh folder under /var/tmp when none is given), and its
# logs are FOLDER/ci.log and FOLDER/utilizador.log; the folder is left for
# a look afterwards.  The host's local CA certificates go in too, where
# update-ca-certificates reads them, since the package registries may be
# reached through them.
set -euo pipefail
versao=${1:?usage: tests/raiz_fresca.sh RELEASE [FOLDER]}
fontes=$(cd "$(dirname "$0")/.." && pwd)
pasta=${2:-$(mktemp -d "/var/tmp/raiz-$versao-XXXXXX")}
raiz=$pasta/raiz
[ "$(id -u)" = 0 ] || { echo "raiz_fresca.sh makes a root and mounts into it: run it as root" >&2; exit 1; }
command -v mmdebstrap >/dev/null ||
    { echo "raiz_fresca.sh needs mmdebstrap (Debian package mmdebstrap)" >&2; exit 1; }

# The root, with no service started by a package's install, as in any chroot.
segundos() { date +%s; }
inicio=$(segundos)
ganchos=(--customize-hook='printf "#!/bin/sh\nexit 101\n" > "$1/usr/sbin/policy-rc.d"; chmod 755 "$1/usr/sbin/policy-rc.d"')
if [ -d /usr/local/share/ca-certificates ]; then
    ganchos+=(--customize-hook='cp -r /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"')
fi
mmdebstrap --quiet --variant=minbase --include=git "${ganchos[@]}" "$versao" "$raiz"
echo "root made in $(($(segundos) - inicio)) s: $(chroot "$raiz" dpkg-query -W | wc -l) packages"

# What a machine has mounted; taken down again however the runs end.
montados=()
montar() {
    mkdir -p "$raiz$2"
    mount "${@:3}" "$1" "$raiz$2"
    montados=("$raiz$2" "${montados[@]}")
}
desmontar() {
    local m
    for m in "${montados[@]}"; do umount -l "$m" || true; done
}
trap desmontar EXIT
montar proc /proc -t proc
montar sysfs /sys -t sysfs
montar /dev /dev --rbind
montar tmpfs /dev/shm -t tmpfs
cp /etc/resolv.conf "$raiz/etc/resolv.conf" 2>/dev/null || true

# A command in the root with a login's environment and nothing of this one.
PATH_DA_RAIZ=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
na_raiz() { chroot "$raiz" env -i PATH="$PATH_DA_RAIZ" LANG=C.UTF-8 "$@"; }

# 1. As CI: root, a clone outside the home folder, no standard input.
git clone -q --no-hardlinks "$fontes" "$raiz/srv/ci/main"
antes=$(na_raiz dpkg-query -W | wc -l)
inicio=$(segundos)
estado=0
na_raiz HOME=/root CI=true bash -c 'cd /srv/ci/main && bash .ci/run' </dev/null \
    >"$pasta/ci.log" 2>&1 || estado=$?
echo "as CI: status $estado in $(($(segundos) - inicio)) s," \
    "$(($(na_raiz dpkg-query -W | wc -l) - antes)) packages installed"
grep -E '^(== |Installing: |[0-9]+% tests passed|The )' "$pasta/ci.log" | cut -c1-300 || true
[ "$estado" = 0 ] || { tail -n 40 "$pasta/ci.log"; exit 1; }

# 2. As the README's user: its own clone in its home folder.
na_raiz useradd --create-home --shell /bin/bash jogador
git clone -q --no-hardlinks "$fontes" "$raiz/home/jogador/brelvina"
chroot "$raiz" chown -R jogador:jogador /home/jogador/brelvina
inicio=$(segundos)
estado=0
na_raiz HOME=/home/jogador runuser -u jogador -- bash -c 'cd ~/brelvina && bash .ci/run' \
    </dev/null >"$pasta/utilizador.log" 2>&1 || estado=$?
echo "as a user: status $estado in $(($(segundos) - inicio)) s"
grep -E '^(== |[0-9]+% tests passed|The )' "$pasta/utilizador.log" | cut -c1-300 || true
[ "$estado" = 0 ] || { tail -n 40 "$pasta/utilizador.log"; exit 1; }
echo "passed: $versao, as CI and as a user"
