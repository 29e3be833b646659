#!/bin/bash
# A throwaway PostgreSQL server for the tests of the server bank: its own
# folder, a free port on the loopback, run by an unprivileged user.
#
#   pg-test-server.sh start DIR   starts it and prints its URI (a database
#                                 "postgres" the tests make their own in)
#   pg-test-server.sh stop DIR    stops it and removes DIR
#
# Connections from 127.0.0.1 are trusted, except for the role "tolvane_pw"
# (password "secret"), which must give its password: the tests of a wrong or
# missing password use it.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
    echo "usage: pg-test-server.sh start|stop DIR" >&2
    exit 2
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "pg-test-server.sh: PostgreSQL is not installed (apt-get install postgresql)" >&2
    exit 1
fi

# The server refuses to run as root: run it as "postgres" (made by the
# package) or as the caller when that is not root.
as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}
server_user() {
    if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi
}

# A port nothing listens on (a connection to it is refused).
free_port() {
    local port
    for _ in $(seq 1 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "pg-test-server.sh: no free port found" >&2
    exit 1
}

case "$command" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    user=$(server_user)
    as_server "$bindir/initdb" -D "$dir/data" -U "$user" --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    cat >"$dir/data/pg_hba.conf" <<EOF
local all all trust
host all tolvane_pw 127.0.0.1/32 scram-sha-256
host all all 127.0.0.1/32 trust
EOF
    port=$(free_port)
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
        start >/dev/null || {
        cat "$dir/server.log" >&2
        exit 1
    }
    as_server "$bindir/psql" -h "$dir" -p "$port" -U "$user" -d postgres -q \
        -c "CREATE ROLE tolvane_pw LOGIN CREATEDB PASSWORD 'secret'" >/dev/null
    echo "$port" >"$dir/port"
    echo "postgresql://$user@127.0.0.1:$port/postgres"
    ;;
stop)
    if [ -d "$dir/data" ]; then
        as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: pg-test-server.sh start|stop DIR" >&2
    exit 2
    ;;
esac
