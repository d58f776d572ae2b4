# Sourced by slurm_check.sh: a one-node Slurm cluster of its own under a
# scratch folder (its slurm.conf, munge key, state and logs), nothing
# system-wide read or left behind.
#
#   cluster_start DIR     (DIR new, its parents open to all: munged wants
#                         that) starts munged, slurmctld and slurmd; exports SLURM_CONF
#   cluster_wait JOB SECS polls until JOB (and every task of an array) has ended
#   cluster_stop          cancels what is left and ends every daemon it started
#
# What this machine's container taught us: the cgroup plugins fail here (and
# the failure still reports the tasks COMPLETED with exit 0, so the test
# checks the files the tasks write), hence proctrack/linuxproc and
# task/none; munged refuses a socket folder that is not mode 755; sbatch
# --wait polls slowly (about 10 s), scontrol much faster.

cluster_pids=()  # munged, slurmctld, slurmd, the watchdog
cluster_dir=""

cluster_log() { echo "cluster: $*" >&2; }

# Two TCP ports free on this machine, for slurmctld and slurmd.
cluster_ports() {
  python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])'
}

# Waits until COMMAND succeeds, at most SECS seconds; false when it never did.
cluster_until() {
  local secs=$1; shift
  local end=$((SECONDS + secs))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

cluster_idle() { [ "$(sinfo -h -o %T 2>/dev/null)" = idle ]; }

cluster_start() {
  cluster_dir=$1
  local d=$cluster_dir host user ports
  host=$(uname -n) user=$(id -un)
  host=${host%%.*}
  mkdir -p "$d/state" "$d/spool" "$d/log"
  chmod 755 "$d"
  mkdir -m 755 "$d/munge"
  dd if=/dev/urandom of="$d/munge.key" bs=1024 count=1 status=none
  chmod 0400 "$d/munge.key"
  munged -F --socket="$d/munge/socket" --key-file="$d/munge.key" --pid-file="$d/munged.pid" \
    --log-file="$d/log/munged.log" --seed-file="$d/munged.seed" </dev/null >"$d/log/munged.out" 2>&1 &
  cluster_pids+=($!)
  cluster_until 10 test -S "$d/munge/socket" || { cluster_log "munged did not start"; return 1; }
  read -r ports < <(cluster_ports)
  set -- $ports
  : > "$d/plugstack.conf"
  cat > "$d/slurm.conf" <<CONF
ClusterName=vandotest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$1
SlurmdPort=$2
AuthType=auth/munge
AuthInfo=socket=$d/munge/socket
CredType=cred/munge
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd.log
PlugStackConfig=$d/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
# A test's jobs are few: schedule them at once, not in batches.
SchedulerParameters=sched_min_interval=0,batch_sched_delay=0
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$d/slurm.conf
  slurmctld -D -f "$SLURM_CONF" </dev/null >"$d/log/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  cluster_until 20 scontrol ping || { cluster_log "slurmctld did not start"; return 1; }
  slurmd -D -f "$SLURM_CONF" -N "$host" </dev/null >"$d/log/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  # Should this shell be killed outright, the daemons and their folder go
  # with it.
  local me=$$
  ( while kill -0 "$me" 2>/dev/null; do sleep 1; done
    kill "${cluster_pids[@]}" 2>/dev/null
    sleep 2
    rm -rf "$d" ) </dev/null >/dev/null 2>&1 &
  cluster_pids+=($!)
  cluster_until 30 cluster_idle || { cluster_log "the node did not become idle"; return 1; }
}

# The state of JOB, or of the first task of an array not yet ended.
cluster_state() {
  scontrol -o show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | sed 's/JobState=//' |
    grep -v -x -E 'COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|BOOT_FAIL|DEADLINE|PREEMPTED' |
    head -n 1
}

cluster_ended() {
  [ -n "$(scontrol -o show job "$1" 2>/dev/null)" ] && [ -z "$(cluster_state "$1")" ]
}

cluster_wait() { cluster_until "$2" cluster_ended "$1"; }

cluster_stop() {
  [ -n "$cluster_dir" ] || return 0
  if [ -n "${SLURM_CONF:-}" ] && [ ${#cluster_pids[@]} -ge 2 ]; then
    scancel --full --user="$(id -un)" 2>/dev/null
    cluster_until 5 test -z "$(squeue -h 2>/dev/null)"
  fi
  local p
  for p in "${cluster_pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${cluster_pids[@]}"; do
    cluster_until 10 eval "! kill -0 $p" || kill -9 "$p" 2>/dev/null
  done
  cluster_pids=()
}
