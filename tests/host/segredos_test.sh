#!/usr/bin/env bash
# The demo's first start, as "./run demo" does it (private cluster, settings file, migrations and
# the demo plant), in a folder of this test while a watcher reads every process's command line
# (/proc/*/cmdline, which every local user can read): no password may ever appear there, and
# every file holding one is readable by its owner only (mode 600).
#
#   segredos_test.sh ROOT
set -euo pipefail
ROOT=${1:?uso: segredos_test.sh ROOT}
work=$(mktemp -d /tmp/korva-segredos.XXXXXX)
chmod 755 "$work"   # the server's user must reach the cluster folder inside
export KORVA_STATE=$work/demo
BUILD=$ROOT/build
source "$ROOT/tools/scripts/common.sh"
[ "$STATE" = "$work/demo" ] || { echo "FALHA: a pasta do teste não foi usada" >&2; exit 1; }

watcher=; control=
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  [ -n "$control" ] && kill "$control" 2>/dev/null
  cluster_stop "$STATE"
  rm -rf "$work"
}
trap cleanup EXIT
unset KORVA_DB_PASSWORD KORVA_SUPERVISOR_PASSWORD KORVA_ROLE_PASSWORD
failures=0
fail() { echo "FALHA: $*" >&2; failures=$((failures + 1)); }
mode_is_600() { # $1 file, $2 what it is
  local m; m=$(stat -c %a "$1")
  [ "$m" = 600 ] || fail "$2 ($1) tem modo $m, não 600"
}

# The passwords to look for, in a file the watcher reads (never on its own command line). The
# settings file is made here first, as demo_settings makes it; the superuser's password joins
# the list once the cluster has made it.
umask 077
patterns=$work/padroes
probe=SONDA$(random_secret 20)
printf '%s\n' "$probe" > "$patterns"
mkdir -p "$STATE"
conf=$(demo_settings)
mode_is_600 "$conf" "o arquivo de configuração da demonstração"
sed -n 's/^KORVA_\(DB\|SUPERVISOR\|ROLE\)_PASSWORD=//p' "$conf" >> "$patterns"
[ "$(wc -l < "$patterns")" -eq 4 ] || fail "senhas da configuração não encontradas"

seen=$work/vistos
: > "$seen"
( while [ ! -e "$work/fim" ]; do
    grep -a -o -H -F -f "$patterns" /proc/[0-9]*/cmdline 2>/dev/null >> "$seen" || true
  done ) &
watcher=$!

# The watcher must see a password that is on a command line: a process holding the probe.
( exec -a "sleep $probe" sleep 120 ) &
control=$!
for _ in $(seq 600); do grep -qF "$probe" "$seen" && break; sleep 0.1; done
kill "$control"; wait "$control" 2>/dev/null || true; control=
grep -qF "$probe" "$seen" || fail "o vigia não viu a senha de prova na linha de comando"

# initdb gets the superuser's password in a file readable by the server's user only; from then
# on that password is watched for too.
pwfile_report=$work/pwfile
eval "original_$(declare -f pg_user_run)"
pg_user_run() {
  local a
  for a in "$@"; do
    case $a in --pwfile=*)
      stat -c '%a %U' "${a#--pwfile=}" > "$pwfile_report"
      head -n 1 "${a#--pwfile=}" >> "$patterns" ;;
    esac
  done
  original_pg_user_run "$@"
}

demo_db start

touch "$work/fim"; wait "$watcher" 2>/dev/null || true; watcher=

expected_owner=$(id -un); [ "$(id -u)" -eq 0 ] && expected_owner=postgres
[ "$(cat "$pwfile_report" 2>/dev/null)" = "600 $expected_owner" ] \
  || fail "o arquivo de senha do initdb estava como '$(cat "$pwfile_report" 2>/dev/null)', não '600 $expected_owner'"
mode_is_600 "$STATE/pgpass" "o arquivo de senha do superusuário"
mode_is_600 "$conf" "o arquivo de configuração da demonstração"
grep -qxF "$(sed -n 's/^\*:\*:\*:postgres://p' "$STATE/pgpass")" "$patterns" \
  || fail "a senha do superusuário não foi vigiada"

# The demo database was really built with those passwords (the run did what it shows).
cluster_env "$STATE"
[ "$(psql -qtAX -d korva -c "SELECT count(*) FROM KORVA_ADMIN.SENHA_PAPEL WHERE PAPEL = 'korva_user'")" = 1 ] \
  || fail "a senha do papel não foi gravada"
(set -a; source "$conf"; set +a
 PGUSER=expedicao PGPASSWORD=$KORVA_DB_PASSWORD PGPASSFILE=/dev/null psql -qtAX -d korva -c "SELECT 1" >/dev/null) \
  || fail "o usuário da demonstração não entra com a senha da configuração"

leaks=$(grep -vF "$probe" "$seen" | cut -d: -f1 | sort -u || true)
[ -z "$leaks" ] || fail "senha vista na linha de comando de processo(s): $(echo $leaks)"

[ $failures -eq 0 ] && echo "nenhuma senha em linha de comando; arquivos de senha em modo 600"
exit $((failures > 0))
