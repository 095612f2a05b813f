#!/usr/bin/env bash
# A one-node Slurm cluster of its own in a folder, for the sweep's test:
#
#     cluster.sh start DIR   # munged, slurmctld and slurmd, all in DIR
#     cluster.sh stop DIR    # ends the daemons started there, by their pids
#
# "start" leaves DIR/slurm.conf for SLURM_CONF. Where the daemons cannot be
# started (not root, Slurm or munge missing, a daemon that does not come
# up) it says why on stdout and ends with status 77, having ended whatever
# it started.
set -uo pipefail
cmd="${1:-}"
dir="${2:-}"
[ -n "$dir" ] && [ -d "$dir" ] || { echo "cluster.sh: no folder \"$dir\""; exit 2; }
dir="$(cd "$dir" && pwd)"

stop() {
  for d in slurmd slurmctld munged; do
    if [ -s "$dir/$d.pid" ]; then
      pid="$(cat "$dir/$d.pid")"
      kill "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      rm -f "$dir/$d.pid"
    fi
  done
}

cannot() {
  echo "$1"
  stop
  exit 77
}

case "$cmd" in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "cluster.sh: start or stop"; exit 2 ;;
esac

[ "$(id -u)" -eq 0 ] || cannot "not root: the Slurm and munge daemons cannot be started"
for p in munged slurmctld slurmd sbatch sinfo; do
  command -v "$p" >/dev/null || cannot "$p is missing (Debian: slurm-wlm and munge)"
done

chmod 700 "$dir"
mkdir -p "$dir/state" "$dir/spool"
head -c 1024 /dev/urandom >"$dir/munge.key"
chmod 400 "$dir/munge.key"
munged --force --key-file="$dir/munge.key" --socket="$dir/munge.sock" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge.seed" \
  >/dev/null 2>&1 || cannot "munged does not start: $(tail -n 2 "$dir/munged.log" 2>/dev/null)"

host="$(hostname)"
# Ports of this cluster's own, apart from another test's.
base=$((20000 + ($$ % 10000) * 2))
cat >"$dir/slurm.conf" <<CONF
ClusterName=kravelotest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$base
SlurmdPort=$((base + 1))
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
AuthType=auth/munge
AuthInfo=socket=$dir/munge.sock
CredType=cred/munge
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF" >/dev/null 2>&1 ||
  cannot "slurmctld does not start: $(tail -n 2 "$dir/slurmctld.log" 2>/dev/null)"
slurmd -f "$SLURM_CONF" >/dev/null 2>&1 ||
  cannot "slurmd does not start: $(tail -n 2 "$dir/slurmd.log" 2>/dev/null)"
for _ in $(seq 100); do
  state="$(sinfo -h -o %t 2>/dev/null)"
  [ "$state" = "idle" ] && exit 0
  sleep 0.2
done
cannot "the node does not come up (sinfo: \"$state\"): $(tail -n 2 "$dir/slurmd.log" 2>/dev/null)"
