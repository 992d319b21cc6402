#!/usr/bin/env bash
# Sourced by the package scripts. A fresh machine often runs its own package upgrades at first
# boot, and apt-get fails at once on the locks they hold; so each apt-get waits for them first.

aptWaitSeconds=600
aptLocks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock
          /var/lib/apt/lists/lock)

# Prints the pid of a process holding one of apt's locks, if any. apt and dpkg lock with fcntl,
# which flock(1) cannot see, and a user running us with sudo cannot open the lock files; but
# /proc/locks lists them for everyone. Lines with "->" are waiters, not holders.
aptLockHolder() {
    local lock major minor inode holder
    for lock in "${aptLocks[@]}"; do
        [ -e "$lock" ] || continue
        read -r major minor inode < <(stat -c '%Hd %Ld %i' "$lock")
        holder=$(awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
            '$2 != "->" && $6 == id { print $5; exit }' /proc/locks)
        if [ -n "$holder" ]; then
            echo "$holder"
            return
        fi
    done
}

# Runs the given apt-get command line once no other package manager holds apt's locks, waiting
# up to aptWaitSeconds for that.
whenAptIsFree() {
    local deadline=$((SECONDS + aptWaitSeconds)) holder result
    while :; do
        holder=$(aptLockHolder)
        if [ -n "$holder" ]; then
            echo "Waiting for another package manager to finish (process $holder," \
                "$(cat "/proc/$holder/comm" 2> /dev/null || echo unknown))..." >&2
        fi
        while [ -n "$holder" ]; do
            if [ "$SECONDS" -ge "$deadline" ]; then
                echo "error: apt's locks are still held by process $holder after" \
                    "$((aptWaitSeconds / 60)) minutes; run this again once it has finished." >&2
                return 1
            fi
            sleep 2
            holder=$(aptLockHolder)
        done
        # Another run may still take dpkg's locks before this one does; apt-get install then
        # waits for them itself, for the rest of the time. apt-get update ignores that option and
        # fails at once on the lock of the package lists, as when two runs start together: it
        # runs again once the other one has finished.
        result=0
        "$@" -o DPkg::Lock::Timeout=$((deadline - SECONDS)) || result=$?
        holder=$(aptLockHolder)
        if [ "$result" = 0 ] || [ -z "$holder" ] || [ "$SECONDS" -ge "$deadline" ]; then
            return "$result"
        fi
    done
}
