# shellcheck shell=bash
# A single-node Slurm cluster of its own: munged with a fresh key, slurmctld and slurmd on free
# ports, every file in one folder. Sourced by the Slurm test; SLURM_CONF points the commands at
# it. stop_cluster ends exactly the daemons start_cluster started.

cluster_pids=()

# free_ports N: N TCP ports on the loopback that nothing listens on now.
free_ports() {
    python3 - "$1" <<'PY'
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))
PY
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds.
wait_for() {
    local seconds=$1 what=$2 tries
    shift 2
    for ((tries = 0; tries < seconds * 5; tries++)); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.2
    done
    echo "FAIL: $what within $seconds s" >&2
    return 1
}

start_cluster() {
    local dir=$1 node ports
    mkdir -p "$dir"/{munge,state,spool,log}
    chmod 700 "$dir/munge"
    head -c 1024 /dev/urandom >"$dir/munge/munge.key"
    chmod 600 "$dir/munge/munge.key"
    # --force: the test runs as whoever runs ctest, root included.
    munged --foreground --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/pid" --seed-file="$dir/munge/seed" \
        --log-file="$dir/log/munged.log" >"$dir/log/munged.out" 2>&1 &
    cluster_pids+=($!)
    wait_for 10 "munged answering" munge -n -S "$dir/munge/socket" ||
        { cat "$dir/log/munged.out" >&2; return 1; }

    node=$(hostname -s)
    read -r -a ports < <(free_ports 2)
    write_slurm_conf "$dir" "$node" "${ports[0]}" "${ports[1]}" >"$dir/slurm.conf"
    export SLURM_CONF="$dir/slurm.conf"
    slurmctld -D -i >"$dir/log/slurmctld.out" 2>&1 &
    cluster_pids+=($!)
    slurmd -D -N "$node" >"$dir/log/slurmd.out" 2>&1 &
    cluster_pids+=($!)
    if ! wait_for 60 "the node idle" node_idle "$node"; then
        cat "$dir"/log/slurm*.out >&2
        return 1
    fi
    echo "--- Slurm up on $node, ports ${ports[*]}, processes ${cluster_pids[*]}"
}

node_idle() {
    [ "$(sinfo -h -n "$1" -o %T)" = idle ]
}

# write_slurm_conf DIR NODE CONTROLLER_PORT NODE_PORT
write_slurm_conf() {
    cat <<CONF
ClusterName=quivvel-test
SlurmctldHost=$2(127.0.0.1)
SlurmctldPort=$3
SlurmdPort=$4
SlurmUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$1/munge/socket
StateSaveLocation=$1/state
SlurmdSpoolDir=$1/spool
SlurmctldPidFile=$1/slurmctld.pid
SlurmdPidFile=$1/slurmd.pid
SlurmctldLogFile=$1/log/slurmctld.log
SlurmdLogFile=$1/log/slurmd.log
# No cgroups: plain process tracking works in any container.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
SlurmdParameters=config_overrides
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$2 NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=quivvel Nodes=$2 Default=YES MaxTime=10 State=UP
CONF
}

stop_cluster() {
    local i
    # A job still running (a failed or timed-out test) is cancelled before its node goes.
    if [ ${#cluster_pids[@]} -eq 3 ] && [ -n "$(squeue -h 2>/dev/null)" ]; then
        scancel -u "$(id -un)" 2>/dev/null || true
        wait_for 20 "the jobs cancelled" no_jobs || true
    fi
    # The node and the controller before munged, which they talk to while they stop.
    for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
        kill "${cluster_pids[i]}" 2>/dev/null || true
        wait "${cluster_pids[i]}" 2>/dev/null || true
    done
    cluster_pids=()
}

no_jobs() {
    [ -z "$(squeue -h)" ]
}
