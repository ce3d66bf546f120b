#!/usr/bin/env bash
# Applies the numbered migrations of db/migrations to a database, in order, each once
# (recorded in KORVA_ADMIN.MIGRACAO), creating the database when it does not exist.
#
#   db/migrate.sh DB [--demo] [--template]
#
# --demo      also loads the demo plant (db/demo/*.sql) into a database built here
# --template  marks the database as a template (tests copy it)
# The server is reached through the usual libpq variables (PGHOST, PGUSER, PGPASSFILE ...),
# as a superuser. KORVA_ROLE_PASSWORD sets the password that enables the KORVA_USER role;
# --demo takes KORVA_DB_USER, KORVA_DB_PASSWORD and KORVA_SUPERVISOR_PASSWORD. Passwords reach
# psql through its environment (\getenv), never its command line, which every local user sees.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
db=${1:?uso: migrate.sh DB [--demo] [--template]}; shift
demo=0; template=0
for a in "$@"; do
  case "$a" in --demo) demo=1 ;; --template) template=1 ;; *) echo "opção desconhecida: $a" >&2; exit 2 ;; esac
done
psql_db() { PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -d "$db" "$@"; }

if ! psql -X -qtA -d postgres -v d="$db" <<<"SELECT 1 FROM pg_database WHERE datname = :'d'" | grep -q 1; then
  psql -X -q -v ON_ERROR_STOP=1 -d postgres -v d="$db" <<'SQL'
SELECT format('CREATE DATABASE %I TEMPLATE template0 ENCODING ''UTF8''', :'d') \gexec
SQL
fi

psql_db -c "CREATE SCHEMA IF NOT EXISTS KORVA_ADMIN;
  CREATE TABLE IF NOT EXISTS KORVA_ADMIN.MIGRACAO (ARQUIVO TEXT PRIMARY KEY, APLICADA TIMESTAMP NOT NULL DEFAULT localtimestamp)"

applied=$(psql_db -tA -c "SELECT ARQUIVO FROM KORVA_ADMIN.MIGRACAO")
count=0
for f in "$here"/migrations/[0-9]*.sql; do
  name=$(basename "$f")
  grep -qxF "$name" <<<"$applied" && continue
  { echo "BEGIN;"; cat "$f"; echo; echo "INSERT INTO KORVA_ADMIN.MIGRACAO(ARQUIVO) VALUES (:'arquivo');"; echo "COMMIT;"; } \
    | psql_db -v arquivo="$name" -f - >/dev/null
  count=$((count + 1))
done
[ $count -gt 0 ] && echo "$db: $count migração(ões) aplicada(s)"

if [ -n "${KORVA_ROLE_PASSWORD:-}" ]; then
  export KORVA_ROLE_PASSWORD
  psql_db >/dev/null <<'SQL'
\getenv senha KORVA_ROLE_PASSWORD
SELECT KORVA.DEFINE_SENHA_PAPEL('KORVA_USER', :'senha');
SQL
fi

if [ $demo -eq 1 ]; then
  export KORVA_DB_PASSWORD="${KORVA_DB_PASSWORD:-}"
  export KORVA_SUPERVISOR_PASSWORD="${KORVA_SUPERVISOR_PASSWORD:-$KORVA_DB_PASSWORD}"
  for f in "$here"/demo/[0-9]*.sql; do
    psql_db -v db_user="${KORVA_DB_USER:-expedicao}" \
            -v estacao="${KORVA_ESTACAO:-$(hostname | cut -c1-15 | tr a-z A-Z)}" \
            -c '\getenv db_password KORVA_DB_PASSWORD' -c '\getenv supervisor_password KORVA_SUPERVISOR_PASSWORD' \
            -f "$f" >/dev/null
  done
  echo "$db: planta de demonstração carregada"
fi

if [ $template -eq 1 ]; then
  psql -X -q -d postgres -v d="$db" <<<"UPDATE pg_database SET datistemplate = true WHERE datname = :'d'" >/dev/null
fi
