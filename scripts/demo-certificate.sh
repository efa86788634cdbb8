#!/usr/bin/env bash
# Makes the demo's TLS files in DIR (once, and again when they are about to expire): an authority
# of the demo's own (ca.crt, ca.key) and, signed by it, a certificate for 127.0.0.1 and localhost
# (server.crt, server.key), EC P-256 keys readable by their owner only. The host's ini names
# ca.crt as WebServerCAFile, so the client trusts this authority and nothing else besides the
# system's store does.
set -euo pipefail
dir="${1:?uso: demo-certificate.sh PASTA}"
mkdir -p "$dir"
cd "$dir"
if [ -f server.crt ] && [ -f server.key ] && [ -f ca.crt ] && openssl x509 -in server.crt -noout -checkend 86400 >/dev/null; then
  exit 0
fi
umask 077
key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${key[@]}" -days 825 -subj "/CN=Crivex demo CA" -keyout ca.key -out ca.crt 2>/dev/null
openssl req "${key[@]}" -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 397 -extfile server.ext \
  -out server.crt 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 644 ca.crt server.crt
