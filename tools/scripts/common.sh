# Shared functions of ./run. Sourced, not executed.

PG_BIN=/usr/lib/postgresql/15/bin
PACKAGES=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-multimedia-dev qt6-translations-l10n libgl-dev
  libpq-dev postgresql-15 postgresql-client-15
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool openbox openssl fonts-dejavu-core locales ccache python3-tk
  libzint-dev libzxing-dev libcups2-dev cups-daemon cups-client cups-filters)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Instalando pacotes: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
  local type=${KORVA_BUILD_TYPE:-RelWithDebInfo}
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${KORVA_CMAKE_ARGS:-}
  fi
  cmake --build "$BUILD" -j "$(nproc)"
}

# --- private PostgreSQL cluster -------------------------------------------------------------
# A cluster lives in DIR: DIR/data (owned by the server's user), DIR/socket (Unix socket only,
# no TCP listener), DIR/pgpass (the superuser's password, readable by the caller only).

pg_user_run() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

random_secret() { # $1 length, capital letters and digits
  local s
  s=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Z0-9')
  printf '%s' "${s:0:$1}"
}

cluster_init() {
  local dir=$1
  [ -f "$dir/data/PG_VERSION" ] && return 0
  mkdir -p "$dir" "$dir/socket"
  chmod 755 "$dir"; chmod 1777 "$dir/socket"
  local pw; pw=$(random_secret 24)
  (umask 077; printf '*:*:*:postgres:%s\n' "$pw" > "$dir/pgpass")
  # The superuser's password reaches initdb in a file only the server's user can read.
  local pwfile; pwfile=$(umask 077; mktemp)
  printf '%s\n' "$pw" > "$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
  mkdir -p "$dir/data"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir/data"
  chmod 700 "$dir/data"
  pg_user_run "$PG_BIN/initdb" -D "$dir/data" -U postgres --pwfile="$pwfile" \
      --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { rm -f "$pwfile"; cat "$dir/initdb.log" >&2; return 1; }
  rm -f "$pwfile"
  cat >> "$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir/socket'
unix_socket_permissions = 0777
fsync = ${KORVA_PG_FSYNC:-on}
password_encryption = 'scram-sha-256'
max_connections = 100
# Short statements on small plans: compiling them costs more than it saves.
jit = off
CONF
}

cluster_env() { # exports what libpq needs to reach DIR's cluster as the superuser
  export PGHOST="$1/socket" PGPASSFILE="$1/pgpass" PGUSER=postgres PGDATABASE=postgres
}

cluster_start() {
  local dir=$1
  if pg_user_run "$PG_BIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then return 0; fi
  pg_user_run "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 start >/dev/null
}

cluster_stop() {
  local dir=$1
  [ -d "$dir/data" ] || return 0
  pg_user_run "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
}

# Builds a database DB from the migrations (and the demo plant with --demo).
build_database() { # $1 dir, $2 database, [--demo]
  local dir=$1 db=$2; shift 2
  cluster_env "$dir"
  "$ROOT/db/migrate.sh" "$db" "$@"
}

# --- tests ------------------------------------------------------------------------------------
run_tests() {
  local dir; dir=$(mktemp -d /tmp/korva-test.XXXXXX)
  trap "cluster_stop '$dir'; rm -rf '$dir'" EXIT
  KORVA_PG_FSYNC=off cluster_init "$dir"
  cluster_start "$dir"
  cluster_env "$dir"
  export KORVA_ROLE_PASSWORD; KORVA_ROLE_PASSWORD=$(random_secret 29)
  "$ROOT/db/migrate.sh" korva_template --template
  # The demo plant on top, for the tests that read the demo's boxes.
  psql -X -q -d postgres -c "CREATE DATABASE korva_demo_template TEMPLATE korva_template" >/dev/null
  KORVA_DB_PASSWORD=$(random_secret 20) "$ROOT/db/migrate.sh" korva_demo_template --demo --template
  export KORVA_TEST_PGHOST="$dir/socket" KORVA_TEST_PASSFILE="$dir/pgpass" KORVA_TEST_TEMPLATE=korva_template
  export KORVA_TEST_DEMO_TEMPLATE=korva_demo_template
  export QT_QPA_PLATFORM=offscreen
  # A Portuguese locale of our own, so tests can check behaviour under a decimal comma.
  mkdir -p "$dir/locales"
  localedef -i pt_BR -f UTF-8 "$dir/locales/pt_BR.UTF-8" >/dev/null 2>&1 && export LOCPATH="$dir/locales"
  local rc=0
  (cd "$BUILD" && ctest --output-on-failure -j "${KORVA_TEST_JOBS:-2}" --timeout 600 "$@") || rc=$?
  return $rc
}

run_benchmarks() {
  local dir; dir=$(mktemp -d /tmp/korva-bench.XXXXXX)
  trap "cluster_stop '$dir'; rm -rf '$dir'" EXIT
  cluster_init "$dir"; cluster_start "$dir"; cluster_env "$dir"
  export KORVA_ROLE_PASSWORD; KORVA_ROLE_PASSWORD=$(random_secret 29)
  "$ROOT/db/migrate.sh" korva_bench
  local b
  for b in "$BUILD"/bench/*_bench; do
    [ -x "$b" ] || continue
    # KORVA_BENCH=name runs only that program (its arguments after ./run bench)
    [ -n "${KORVA_BENCH:-}" ] && [ "$(basename "$b")" != "$KORVA_BENCH" ] && continue
    echo "== $(basename "$b")"
    PGDATABASE=korva_bench "$b" "$@"
  done
}

# --- fuzzing (clang and libFuzzer, in a build of their own) ----------------------------------
run_fuzz() {
  local seconds=${1:-300} dir=$ROOT/build-fuzz
  local missing=() p
  for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  [ -f "$dir/build.ninja" ] || cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++-14 -DKORVA_FUZZ=ON
  local targets=(decodifica_fuzz balanca_fuzz) t
  [ -n "${KORVA_FUZZ_TARGET:-}" ] && targets=("$KORVA_FUZZ_TARGET")
  cmake --build "$dir" --target "${targets[@]}"
  for t in "${targets[@]}"; do
    mkdir -p "$dir/corpus/${t%_fuzz}"
    "$dir/fuzz/$t" -max_total_time="$seconds" "$dir/corpus/${t%_fuzz}"
  done
}

# --- demo -------------------------------------------------------------------------------------
STATE=${KORVA_STATE:-/var/tmp/korva-demo}

demo_settings() { # writes the owner-only settings file of the demo once
  local conf=$STATE/korva.conf
  if [ ! -f "$conf" ]; then
    (umask 077; cat > "$conf" <<CONF
# Settings of the demo plant (owner-only). korva-host reads them; nothing logs them.
KORVA_DB_SERVER=$STATE/socket/korva
KORVA_DB_USER=expedicao
KORVA_DB_PASSWORD=$(random_secret 16)
KORVA_SUPERVISOR_PASSWORD=$(random_secret 16)
KORVA_ROLE_PASSWORD=$(random_secret 29)
KORVA_DEFAULT_COMPANY=1
CONF
)
  fi
  echo "$conf"
}

demo_db() {
  case "$1" in
    start)
      cluster_init "$STATE"; cluster_start "$STATE"; cluster_env "$STATE"
      local conf; conf=$(demo_settings)
      if ! psql -qtAX -c "SELECT 1 FROM pg_database WHERE datname='korva'" | grep -q 1; then
        ( set -a; source "$conf"; set +a; "$ROOT/db/migrate.sh" korva --demo )
      else
        ( set -a; source "$conf"; set +a; "$ROOT/db/migrate.sh" korva )
      fi ;;
    stop) cluster_stop "$STATE" ;;
    status) pg_user_run "$PG_BIN/pg_ctl" -D "$STATE/data" status || true ;;
    *) echo "uso: ./run db start|stop|status" >&2; return 2 ;;
  esac
}

# The demo's label printer (the demo workstation's LPT1 maps to its TCP port); ends with the demo.
start_sim_impressora() {
  local dir=$STATE/impressora
  mkdir -p "$dir"
  "$BUILD/bin/sim-impressora" --janela --termina-com-o-pai --tcp 127.0.0.1:9101 --controle 127.0.0.1:9102 \
    --trabalhos "$dir/trabalhos" --spool "$dir/spool" --pty-link "$dir/pty" >"$dir/sim-impressora.log" 2>&1 &
}

# The dock scale simulator for the demo: the serial scale COM3 on a pseudo-terminal (mapped
# through KORVA_PORTAS) and the network scale on 127.0.0.1:45001; weights through its control
# socket ($STATE/sim-balanca.sock, see README). Stopped when the demo ends.
start_sim_balanca() {
  local saida=$STATE/sim-balanca.out
  "$ROOT/tools/sim/sim-balanca" --pty-link "$STATE/balanca-com3" --tcp 127.0.0.1:45001 \
      --controle "$STATE/sim-balanca.sock" --peso 0 >"$saida" 2>&1 &
  SIM_BALANCA_PID=$!
  trap 'kill "$SIM_BALANCA_PID" 2>/dev/null || true' EXIT
  local i; for i in $(seq 50); do grep -q '^pronto' "$saida" 2>/dev/null && break; sleep 0.1; done
  export KORVA_PORTAS="COM3=$STATE/balanca-com3${KORVA_PORTAS:+;$KORVA_PORTAS}"
  export SIM_BALANCA_CONTROLE=$STATE/sim-balanca.sock
  echo "Balança simulada: COM3 -> $(sed -n 's/^pty //p' "$saida"), rede 127.0.0.1:45001;" \
       "comandos: tools/sim/sim-balanca enviar peso 12,345" >&2
}

# The shipping webhook's receiver for the demo: HTTPS on 127.0.0.1:45100 (control 127.0.0.1:45101)
# with a certificate of the demo CA ($STATE/webhook/certificados, which also signs the
# tax-registry gateway simulator's), a random user and password (owner-only file) written into
# the "VelmoranWebhooks" row, the CA named in KORVA_TLS_CA. Ends with the demo.
start_sim_webhook() {
  local dir=$STATE/webhook
  (umask 077; mkdir -p "$dir")
  "$ROOT/tools/sim/sim-webhook" certificados "$dir/certificados" >/dev/null
  local cred=$dir/credenciais
  [ -f "$cred" ] || (umask 077; printf 'USUARIO=doca%s\nSENHA=%s\n' "$(random_secret 6)" "$(random_secret 24)" > "$cred")
  SIM_WEBHOOK_CREDENCIAIS=$cred "$ROOT/tools/sim/sim-webhook" --termina-com-o-pai \
      --escuta 127.0.0.1:45100 --controle 127.0.0.1:45101 --registro "$dir/requisicoes.jsonl" \
      --certificado "$dir/certificados/webhook.crt" --chave "$dir/certificados/webhook.key" >"$dir/sim-webhook.out" 2>&1 &
  local i; for i in $(seq 50); do grep -q '^pronto' "$dir/sim-webhook.out" 2>/dev/null && break; sleep 0.1; done
  # The credentials reach psql through its environment, never its command line.
  ( set -a; source "$cred"; set +a
    psql -X -q -d korva -v url="https://127.0.0.1:45100" >/dev/null <<'SQL'
\getenv usuario USUARIO
\getenv senha SENHA
UPDATE KORVA_MAT.INTEGRACAO_API SET URL = :'url', USUARIO = :'usuario', SENHA = :'senha'
 WHERE UPPER(NOME) = 'VELMORANWEBHOOKS';
SQL
  )
  export KORVA_TLS_CA=$dir/certificados/ca.crt
  echo "WebHooks simulado: https://127.0.0.1:45100; comandos: tools/sim/sim-webhook enviar trava|aceita|recusa 30|atrasa 5|resposta 500 ..." >&2
}

run_demo() {
  demo_db start
  # The dock's label printer LPT1 is the printer simulator's raw TCP port.
  export KORVA_PORTAS="${KORVA_PORTAS:+$KORVA_PORTAS;}LPT1=socket://127.0.0.1:9101"
  local conf=$STATE/korva.conf
  local host=("$BUILD/bin/korva-host" --config "$conf" "$@")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Nenhuma tela gráfica (DISPLAY) encontrada." >&2
    echo "Para ver a demonstração sem monitor, rode-a num servidor X virtual:" >&2
    echo "    xvfb-run -a -s '-screen 0 1366x768x24' ./run demo" >&2
    echo "ou defina QT_QPA_PLATFORM=offscreen para executá-la sem janelas visíveis." >&2
    return 3
  fi
  start_sim_impressora
  start_sim_balanca
  start_sim_webhook
  "${host[@]}"
}
