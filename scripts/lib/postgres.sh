# Throw-away PostgreSQL cluster for the tests: 127.0.0.1, a free port, a temporary folder.
# start_test_postgres exports CNM_TEST_POSTGRES; stop_test_postgres removes everything.

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

start_test_postgres() {
    test_pg_dir=$(mktemp -d /tmp/cnm-pg.XXXXXX)
    chmod 755 "$test_pg_dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$test_pg_dir"
    local port
    port=$(free_port)
    as_postgres "$pg_bin/initdb" -D "$test_pg_dir/data" -U postgres --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$test_pg_dir/initdb.log" 2>&1
    as_postgres "$pg_bin/pg_ctl" -D "$test_pg_dir/data" -l "$test_pg_dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $test_pg_dir -c fsync=off -c max_connections=1000" \
        start >/dev/null
    export CNM_TEST_POSTGRES="postgresql://postgres@127.0.0.1:$port/postgres"
    echo "test PostgreSQL on 127.0.0.1:$port"
}

stop_test_postgres() {
    [ -n "${test_pg_dir:-}" ] || return 0
    as_postgres "$pg_bin/pg_ctl" -D "$test_pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$test_pg_dir"
    test_pg_dir=
}
