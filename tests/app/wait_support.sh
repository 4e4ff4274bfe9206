# Sourced by the end-to-end scripts. Their waits are limits, not delays: each wait ends as
# soon as what it waits for is there, and its limit grows with the build's wait scale
# (VELQUIN_TEST_WAIT_SCALE: the sanitizers, a loaded machine).
scale=${VELQUIN_TEST_WAIT_SCALE:-1}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false once SECONDS x scale passed.
wait_for() {
    wait_limit=$(($1 * scale * 10))
    shift
    wait_n=0
    until "$@"; do
        [ $wait_n -ge $wait_limit ] && return 1
        sleep 0.1
        wait_n=$((wait_n + 1))
    done
}
