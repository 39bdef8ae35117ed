# Throw-away SMTP server for the tests: 127.0.0.1, a free port, STARTTLS with a certificate
# made for this run, AUTH with a user and a random password, a mailbox in a temporary folder.
# start_test_smtp exports CNM_TEST_SMTP (host:port), CNM_TEST_SMTP_CA, CNM_TEST_SMTP_MAILBOX,
# CNM_TEST_SMTP_USER and CNM_TEST_SMTP_PASSWORD; stop_test_smtp stops it and removes everything.

smtp_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/support/smtp_test_server.py"

start_test_smtp() {
    test_smtp_dir=$(mktemp -d /tmp/cnm-smtp.XXXXXX)
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
        -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
        -keyout "$test_smtp_dir/key.pem" -out "$test_smtp_dir/cert.pem" \
        >"$test_smtp_dir/openssl.log" 2>&1
    chmod 600 "$test_smtp_dir/key.pem"
    mkdir "$test_smtp_dir/mailbox"
    export CNM_TEST_SMTP_USER=cnmtest
    CNM_TEST_SMTP_PASSWORD=$(openssl rand -hex 16)
    export CNM_TEST_SMTP_PASSWORD
    /usr/bin/python3 "$smtp_script" --cert "$test_smtp_dir/cert.pem" \
        --key "$test_smtp_dir/key.pem" --mailbox "$test_smtp_dir/mailbox" \
        --port-file "$test_smtp_dir/port" >"$test_smtp_dir/server.log" 2>&1 &
    test_smtp_pid=$!
    local waited=0
    until [ -f "$test_smtp_dir/port" ]; do
        if ! kill -0 "$test_smtp_pid" 2>/dev/null || [ $waited -ge 100 ]; then
            echo "the test SMTP server did not start:" >&2
            cat "$test_smtp_dir/server.log" >&2
            stop_test_smtp
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export CNM_TEST_SMTP="127.0.0.1:$(cat "$test_smtp_dir/port")"
    export CNM_TEST_SMTP_CA="$test_smtp_dir/cert.pem"
    export CNM_TEST_SMTP_MAILBOX="$test_smtp_dir/mailbox"
    echo "test SMTP server on $CNM_TEST_SMTP"
}

stop_test_smtp() {
    [ -n "${test_smtp_dir:-}" ] || return 0
    if [ -n "${test_smtp_pid:-}" ]; then
        kill "$test_smtp_pid" 2>/dev/null || true
        wait "$test_smtp_pid" 2>/dev/null || true
    fi
    rm -rf "$test_smtp_dir"
    test_smtp_dir=
    test_smtp_pid=
}
