# free_port: prints a loopback TCP port nobody answers on, for a server a test
# starts (sourced by the test scripts). Picked below the kernel's range for
# the local ports of outgoing connections: a client of another test running
# beside this one can take a port of that range between this check and the
# server's bind, one outside it only another server could.
free_port() {
    local low=32768 high=60999 port from to
    read -r low high < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
    if [ "$low" -gt 11000 ]; then from=10000; to=$low; else from=$((high + 1)); to=65536; fi
    for _ in $(seq 50); do
        port=$((from + RANDOM % (to - from)))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return 0; fi
    done
    return 1
}
