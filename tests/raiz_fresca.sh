#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The test command on a fresh Debian, as a newcomer's machine and CI meet
# it: a minimal root of the given release, holding only git, is made with
# mmdebstrap; the committed project is cloned into it and .ci/run runs
# there three times:
#   1. as CI runs it: as root, in a clone outside the home folder, with
#      CI=true and no standard input; it installs every package it needs;
#   2. as the README's user: a user of no privilege, in her own login shell
#      (su --login: the HOME, PATH and umask a login gives her, with the
#      umask her ~/.profile sets, 0002 unless UMASK says otherwise, as a
#      Debian 13 login's is), in a clone inside her home folder, on the
#      packages the first run installed;
#   3. as that user through sudo, from her login shell, which asks for her
#      password, in the clone she has just built: then every file in the
#      clone must still be hers.
# Not part of the test run, since it installs hundreds of packages; run it
# for every release the project supports before a change to .ci/run, the
# package lists or a toolchain.  It needs root, mmdebstrap, and a few GB
# under the folder.
#
#   [UMASK=0022] tests/raiz_fresca.sh RELEASE [FOLDER]
#
# RELEASE is 12 or bookworm, 13 or trixie, or testing (forky, the next).
# The root is made in FOLDER, made when it is not there (a fresh folder
# under /var/tmp when none is given), and its logs are FOLDER/ci.log,
# FOLDER/utilizador.log and FOLDER/sudo.log (sudo's own install,
# FOLDER/sudo-instalado.log); the folder is left for a look afterwards.
# The host's local CA certificates go in too, where
# update-ca-certificates reads them, since the package registries may be
# reached through them.  A mirror may serve testing with a Release file
# past its Valid-Until date: for testing, apt does not check that date.
set -euo pipefail
pedida=${1:?usage: [UMASK=MASK] tests/raiz_fresca.sh RELEASE [FOLDER]}
mascara=${UMASK:-0002}
[[ "$mascara" =~ ^0[0-7]{3}$ ]] || { echo "raiz_fresca.sh: UMASK is four octal digits, not $mascara" >&2; exit 1; }
case "$pedida" in
12 | bookworm) versao=bookworm ;;
13 | trixie) versao=trixie ;;
testing | forky) versao=testing ;;
*) echo "raiz_fresca.sh: RELEASE is 12, 13 or testing, not $pedida" >&2; exit 1 ;;
esac
fontes=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${2:-}" ]; then
    pasta=$2
    mkdir -p "$pasta"
else
    pasta=$(mktemp -d "/var/tmp/raiz-$versao-XXXXXX")
fi
raiz=$pasta/raiz
[ "$(id -u)" = 0 ] || { echo "raiz_fresca.sh makes a root and mounts into it: run it as root" >&2; exit 1; }
command -v mmdebstrap >/dev/null ||
    { echo "raiz_fresca.sh needs mmdebstrap (Debian package mmdebstrap)" >&2; exit 1; }
[ ! -e "$raiz" ] || { echo "raiz_fresca.sh: $raiz is there already; give a new folder" >&2; exit 1; }

# The root, with no service started by a package's install, as in any chroot.
segundos() { date +%s; }
inicio=$(segundos)
ganchos=(--customize-hook='printf "#!/bin/sh\nexit 101\n" > "$1/usr/sbin/policy-rc.d"; chmod 755 "$1/usr/sbin/policy-rc.d"')
if [ -d /usr/local/share/ca-certificates ]; then
    ganchos+=(--customize-hook='cp -r /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"')
fi
opcoes=()
[ "$versao" = testing ] && opcoes+=(--aptopt='Acquire::Check-Valid-Until "false"')
mmdebstrap --quiet --variant=minbase --include=git "${opcoes[@]}" "${ganchos[@]}" "$versao" "$raiz"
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

# What a log says of a run, for a person: each preset's tests, what
# skipped and why, and what the run installed or found missing.
resumo() {
    grep -E '^(== |umask |[0-9]+% tests passed|skipped: |Not in this Debian release|Building and testing as |The home folder|[0-9]+ files in this clone)' "$1" |
        cut -c1-200 || true
    grep -E '^Installing: ' "$1" | awk '{ print "installed " NF - 1 " packages named in .ci/pacotes" }' || true
}
# A run's end: its line, its summary, and on failure the end of its log.
relatar() {
    local quem=$1 estado=$2 inicio=$3 registo=$4
    echo "$quem: status $estado in $(($(segundos) - inicio)) s"
    resumo "$registo" | sed 's/^/    /'
    [ "$estado" = 0 ] || { tail -n 40 "$registo"; exit 1; }
}

# 1. As CI: root, a clone outside the home folder, no standard input.
git clone -q --no-hardlinks "$fontes" "$raiz/srv/ci/main"
antes=$(na_raiz dpkg-query -W | wc -l)
inicio=$(segundos)
estado=0
na_raiz HOME=/root CI=true bash -c 'cd /srv/ci/main && bash .ci/run' </dev/null \
    >"$pasta/ci.log" 2>&1 || estado=$?
echo "($(($(na_raiz dpkg-query -W | wc -l) - antes)) packages in all went in)"
relatar "as CI" "$estado" "$inicio" "$pasta/ci.log"

# 2. As the README's user, in her login shell: her own clone in her home
# folder, at the umask her ~/.profile sets.
na_raiz useradd --create-home --shell /bin/bash jogador
echo "umask $mascara" >>"$raiz/home/jogador/.profile"
git clone -q --no-hardlinks "$fontes" "$raiz/home/jogador/brelvina"
chroot "$raiz" chown -R jogador:jogador /home/jogador/brelvina
# A command in her login shell, the umask it runs at said first.
como_ela() { na_raiz su --login jogador --command "echo umask \$(umask); cd ~/brelvina && $1"; }
inicio=$(segundos)
estado=0
como_ela 'bash .ci/run' </dev/null >"$pasta/utilizador.log" 2>&1 || estado=$?
relatar "as a user" "$estado" "$inicio" "$pasta/utilizador.log"

# 3. The same user through sudo, with her password, in the clone she built.
na_raiz env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo \
    >"$pasta/sudo-instalado.log" 2>&1
na_raiz usermod -a -G sudo jogador
echo 'jogador:palavra-passe' | na_raiz chpasswd
inicio=$(segundos)
estado=0
echo palavra-passe | como_ela 'sudo -S -p "" bash .ci/run' >"$pasta/sudo.log" 2>&1 || estado=$?
relatar "through sudo" "$estado" "$inicio" "$pasta/sudo.log"
# Everything installable went in at the first run: the third fetches no
# package lists, and says what the release lacks once, if at all.
if grep -q -E '^(Hit|Get|Ign):[0-9]' "$pasta/sudo.log"; then
    echo "through sudo, with nothing installable missing, apt-get update ran"
    exit 1
fi
if [ "$(grep -c '^Not in this Debian release' "$pasta/sudo.log")" -gt 1 ]; then
    echo "through sudo, what the release lacks was said more than once"
    exit 1
fi
alheios=$(chroot "$raiz" find /home/jogador/brelvina ! -user jogador | head -n 5)
[ -z "$alheios" ] || { echo "files in her clone that are not hers:"; echo "$alheios"; exit 1; }
echo "passed: $versao, as CI, as a user at umask $mascara and through sudo; her clone is all hers"
