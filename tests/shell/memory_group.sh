# Sourced after own_display.sh by the scripts that run the real program under a memory cap: a
# child of this process's own memory control group (v1 or v2), capped without swap, and what the
# kernel recorded in it. It replaces own_display.sh's cleanup, which then also removes the group.
#   make_group NAME CAP_BYTES   (sets $group; status 1 where none can be made)
#   group_peak                  (the highest use in bytes, or "?" where the group keeps none)
#   group_kills                 (the processes the kernel killed in the group for memory)
#   remove_group                (once nothing runs in it)
group=

# The program is killed outright, and its group can go only once nothing runs in it.
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true
    fi
    stop_display
    remove_group
    rm -rf "$work"
}

# The mount point of the v1 hierarchy holding "memory", or of v2 ("-" ends the optional fields).
mount_of() {
    awk -v want="$1" '{
        for (i = 7; i <= NF; i++) if ($i == "-") break
        type = $(i + 1); super = "," $(i + 3) ","
        if ((want == "v2" && type == "cgroup2") || (want == "v1" && type == "cgroup" && super ~ /,memory,/)) {
            print $5; exit
        }
    }' /proc/self/mountinfo
}

make_group() {
    local point path name=$1 limit=$2
    point=$(mount_of v1)
    if [ -n "$point" ]; then
        path=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3; exit }' /proc/self/cgroup)
        group="$point${path%/}/$name"
        mkdir "$group" 2>/dev/null || { group=; return 1; }
        echo "$limit" >"$group/memory.limit_in_bytes" || return 1
        [ -w "$group/memory.memsw.limit_in_bytes" ] &&
            { echo "$limit" >"$group/memory.memsw.limit_in_bytes" || true; }
        return 0
    fi
    point=$(mount_of v2)
    [ -n "$point" ] || return 1
    path=$(awk -F: '$1 == "0" { print $3; exit }' /proc/self/cgroup)
    grep -qw memory "$point${path%/}/cgroup.controllers" 2>/dev/null || return 1
    group="$point${path%/}/$name"
    mkdir "$group" 2>/dev/null || { group=; return 1; }
    echo "$limit" >"$group/memory.max" || return 1
    [ -w "$group/memory.swap.max" ] && { echo 0 >"$group/memory.swap.max" || true; }
    return 0
}

group_peak() {
    if [ -r "$group/memory.max_usage_in_bytes" ]; then
        cat "$group/memory.max_usage_in_bytes"
    elif [ -r "$group/memory.peak" ]; then
        cat "$group/memory.peak"
    else
        echo "?"
    fi
}

group_kills() {
    local record="$group/memory.events"
    [ -r "$record" ] || record="$group/memory.oom_control"
    awk '$1 == "oom_kill" { print $2; found = 1 } END { if (!found) print 0 }' "$record"
}

remove_group() {
    [ -n "$group" ] || return 0
    for _ in $(seq 40); do rmdir "$group" 2>/dev/null && break; sleep 0.25; done
    group=
}
