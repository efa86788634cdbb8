#!/usr/bin/env bash
# The Debian packages as an administrator gets them: builds both from the build folder, unpacks
# them into a temporary root, checks their files, control data and systemd units, then starts the
# unpacked zel-memo and zel-webserver with the installed settings files (their paths pointed at
# the temporary root) and answers a memo round trip, a login and a query.
# Usage: scripts/test-packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FALHOU: $*" >&2; exit 1; }

# --- the packages ---------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
version=$("$build/bin/zel-memo" --version | awk '{print $2}')
client="$work/out/crivex_${version}_amd64.deb"
servers="$work/out/crivex-servers_${version}_amd64.deb"
[ -f "$client" ] && [ -f "$servers" ] || fail "pacotes não gerados: $(ls "$work/out")"
[ "$(dpkg-deb -f "$servers" Version)" = "$version" ] || fail "versão do pacote difere de --version"
for field in firebird3.0-server-core libfbclient2 libsodium23 libssl3; do
  dpkg-deb -f "$servers" Depends | grep -q "$field" || fail "crivex-servers não depende de $field"
done
for field in firebird3.0-server-core qt6-qpa-plugins libqt6widgets6 libxlsxwriter4; do
  dpkg-deb -f "$client" Depends | grep -q "$field" || fail "crivex não depende de $field"
done
dpkg-deb --info "$servers" conffiles | grep -qx /etc/crivex/zel-webserver.conf || fail "configuração não marcada como conffile"

root="$work/root"
dpkg-deb -x "$client" "$root"
dpkg-deb -x "$servers" "$root"
for file in usr/bin/zel-host usr/bin/crivex-demo usr/lib/crivex/libcrivex.so \
            usr/bin/zel-webserver usr/bin/zel-memo \
            usr/lib/systemd/system/zel-webserver.service usr/lib/systemd/system/zel-memo.service \
            etc/crivex/zel-webserver.conf etc/crivex/zel-memo.conf \
            usr/share/doc/crivex/copyright usr/share/doc/crivex/changelog.gz \
            usr/share/doc/crivex-servers/copyright usr/share/doc/crivex-servers/changelog.gz; do
  [ -e "$root/$file" ] || fail "falta /$file"
done
zcat "$root/usr/share/doc/crivex/changelog.gz" | head -n 1 | grep -q "^crivex ($version)" || fail "changelog"

# --- the units: systemd checks them with their programs where the packages put them ----------
mkdir -p "$work/units"
for unit in zel-webserver zel-memo; do
  sed "s#/usr/bin/#$root/usr/bin/#; s#/etc/crivex/#$root/etc/crivex/#" \
    "$root/usr/lib/systemd/system/$unit.service" > "$work/units/$unit.service"
done
systemd-analyze verify "$work/units/zel-webserver.service" "$work/units/zel-memo.service" \
  || fail "systemd-analyze verify"

# --- the unpacked programs from the installed settings files --------------------------------
export CRIVEX_FIREBIRD_ROOT="$work/firebird-root"
settings() { # the installed file with its /var/lib paths in the temporary root and a free port
  sed -e "s#/var/lib/#$root/var/lib/#g" -e 's/^# port = .*/port = 0/' "$root/etc/crivex/$1.conf"
}
listening() { # the URL a service prints once it listens
  for _ in $(seq 1 200); do
    url=$(sed -n 's/^listening on \(http[^ ]*\).*/\1/p' "$1" | head -n 1)
    [ -n "$url" ] && { echo "$url"; return 0; }
    sleep 0.1
  done
  return 1
}

settings zel-memo > "$work/zel-memo.conf"
"$root/usr/bin/zel-memo" --config "$work/zel-memo.conf" > "$work/memo.out" 2> "$work/memo.log" &
pids+=($!)
memo=$(listening "$work/memo.out") || { cat "$work/memo.log"; fail "zel-memo não iniciou"; }
[ "$(curl -fsS "$memo/health")" = ok ] || fail "zel-memo /health"
curl -fsS --data "path=filial&cnpj=12345678000190&memo=Ol%C3%A1" "$memo/rizividizaravire.exe/setmemo" > /dev/null \
  || fail "setmemo"
[ "$(curl -fsS --data "path=filial&cnpj=12345678000190" "$memo/rizividizaravire.exe/getmemo")" = "Olá" ] || fail "getmemo"
[ -n "$(find "$root/var/lib/crivex-memo/memos" -type f)" ] || fail "o memo não foi guardado na pasta configurada"

"$root/usr/bin/crivex-demo" --out "$work/demo" --branches 1 --orders 20 > "$work/demo.log" 2>&1 \
  || { cat "$work/demo.log"; fail "crivex-demo"; }
database=$(ls "$work"/demo/*.fdb | grep -v support | head -n 1)
settings zel-webserver > "$work/zel-webserver.conf"
printf '\n[bancos]\nallow = %s\n' "$database" >> "$work/zel-webserver.conf"
mkdir -p "$root/var/lib/crivex-webserver"
printf 'crivex-demo\ncrivex-demo\n' | "$root/usr/bin/zel-webserver" --config "$work/zel-webserver.conf" \
  --add-user MARCIA.CREDITO > /dev/null || fail "--add-user"
"$root/usr/bin/zel-webserver" --config "$work/zel-webserver.conf" > "$work/web.out" 2> "$work/web.log" &
pids+=($!)
web=$(listening "$work/web.out") || { cat "$work/web.log"; fail "zel-webserver não iniciou"; }
[ "$(curl -fsS "$web/health")" = ok ] || fail "zel-webserver /health"
login=$(curl -fsS --data-urlencode "db=$database" --data-urlencode "u=MARCIA.CREDITO" \
  --data-urlencode "p=crivex-demo" "$web/vidaveradudar.dll/login")
[ "$login" = true ] || fail "login: $login"
wrong=$(curl -fsS --data-urlencode "db=$database" --data-urlencode "u=MARCIA.CREDITO" \
  --data-urlencode "p=errada" "$web/vidaveradudar.dll/login")
[ "$wrong" != true ] || fail "login com senha errada aceito"
curl -fsS --data "z=false" --data-urlencode "db=$database" --data-urlencode "u=MARCIA.CREDITO" \
  --data-urlencode "p=crivex-demo" --data-urlencode "q=select count(*) from pedidos_mestre" \
  "$web/vidaveradudar.dll/sql" -o "$work/answer"
[ -s "$work/answer" ] || fail "resposta vazia"
! grep -q "<TITLE>ZEL.Net</TITLE>" "$work/answer" || fail "a consulta respondeu a página de erro: $(cat "$work/answer")"
echo "pacotes ok: $(basename "$client") $(basename "$servers")"
