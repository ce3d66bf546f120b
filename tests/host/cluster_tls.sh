#!/usr/bin/env bash
# A private PostgreSQL cluster standing for a plant's database server on another machine: it
# listens on 127.0.0.1 only, with TLS, and its pg_hba lets nobody in over TCP without TLS
# (hostssl, scram). The shared test cluster is not touched.
#
#   cluster_tls.sh start DIR PORT DB   certificates, cluster, database DB built by db/migrate.sh
#   cluster_tls.sh stop DIR
#
# DIR/certs: ca.crt (the CA that signed the server's certificate, valid for the name "localhost"
# only) and outra-ca.crt (a CA that signed nothing of this server). DIR/socket and DIR/pgpass
# reach the cluster as its superuser, as tools/scripts/common.sh does for the others.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PG_BIN=/usr/lib/postgresql/15/bin
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
verb=${1:?uso: cluster_tls.sh start DIR PORT DB | stop DIR}; dir=${2:?DIR}

case "$verb" in
start)
  port=${3:?PORT}; db=${4:?DB}
  umask 077
  mkdir -p "$dir/certs" "$dir/socket" "$dir/data"
  chmod 755 "$dir"; chmod 1777 "$dir/socket"
  (
    cd "$dir/certs"
    key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
    key ca.key; key outra-ca.key; key server.key
    openssl req -x509 -new -key ca.key -subj "/CN=Korva Teste CA" -days 2 -out ca.crt
    openssl req -x509 -new -key outra-ca.key -subj "/CN=Outra CA" -days 2 -out outra-ca.crt
    openssl req -new -key server.key -subj "/CN=localhost" -out server.csr
    printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.crt 2>/dev/null
    chmod 644 ca.crt outra-ca.crt
  )
  pw=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Z0-9' | head -c 24)
  printf '*:*:*:postgres:%s\n' "$pw" > "$dir/pgpass"
  pwfile=$(mktemp)
  printf '%s\n' "$pw" > "$pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$pwfile"; chown postgres:postgres "$dir/data"; fi
  as_pg "$PG_BIN/initdb" -D "$dir/data" -U postgres --pwfile="$pwfile" --auth-local=scram-sha-256 \
      --auth-host=reject -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { rm -f "$pwfile"; cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$pwfile"
  cp "$dir/certs/server.crt" "$dir/certs/server.key" "$dir/data/"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/data/server.crt" "$dir/data/server.key"
  cat > "$dir/data/pg_hba.conf" <<HBA
local   all all                scram-sha-256
hostssl all all 127.0.0.1/32   scram-sha-256
HBA
  cat >> "$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir/socket'
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
fsync = off
password_encryption = 'scram-sha-256'
jit = off
CONF
  as_pg "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 start >/dev/null
  export PGHOST="$dir/socket" PGPASSFILE="$dir/pgpass" PGUSER=postgres PGDATABASE=postgres PGPORT=$port
  "$ROOT/db/migrate.sh" "$db" >/dev/null
  ;;
stop)
  [ -d "$dir/data" ] && as_pg "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  ;;
*) echo "uso: cluster_tls.sh start DIR PORT DB | stop DIR" >&2; exit 2 ;;
esac
