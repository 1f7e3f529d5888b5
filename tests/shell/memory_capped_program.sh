#!/usr/bin/env bash
# The real program in a memory-capped control group, asked to keep a volume larger than the cap in
# memory: it must ask whether to go on with the disk as buffer instead of being killed by the
# kernel when the volume's pages are written. The series is sparse (headers only on disk), so the
# test reads and writes almost nothing. Without a control group it may make, it skips with the
# reason (exit status 77).
#   memory_capped_program.sh TARVEL MAKE_DATASET
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 TARVEL MAKE_DATASET" >&2; exit 2; }
tarvel=$1 make_dataset=$2
here=$(cd "$(dirname "$0")" && pwd)
readonly window_wait=120 cap=$((800 * 1024 * 1024)) side=9000 count=16

skip() { echo "SKIP: $*"; exit 77; }

source "$here/own_display.sh" tarvel-capped
source "$here/memory_group.sh"

make_group "tarvel-capped-$$" "$cap" || skip "no memory control group can be made here (no writable cgroup v1 memory or v2 memory hierarchy)"

# A written series whose pictures are then made $side x $side: headers only, the pixels a hole.
"$make_dataset" "$work/data" --size 64x48 --count $count >/dev/null
python3 - "$work/data" $side $count <<'PYTHON'
import os, struct, sys
folder, side, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
offset = 14 + 40 + 256 * 4
for i in range(count):
    path = os.path.join(folder, "scan%04d.bmp" % i)
    size = offset + side * side
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 0, side * side, 100000, 100000, 256, 0))
        f.write(b"".join(struct.pack("<BBBB", g, g, g, 0) for g in range(256)))
        f.truncate(size)
PYTHON
first="$work/data/scan0000.bmp"

registry="$work/cfg/Korvane/Tarvel/registry.txt"
mkdir -p "$(dirname "$registry")" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$registry" <<'REGISTRY'
[Software\Korvane\Tarvel\Preferences]
"Load 3D data automatically"=dword:00000001
"Keep 3D data in memory if possible"=dword:00000001
"Apply consistency check before loading in 3D"=dword:00000000
"Down-sample limit Z"=dword:0000c350
REGISTRY

export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The shell joins the group and becomes the program, so the program runs under the cap from its
# first page.
HOME=$work XDG_CONFIG_HOME=$work/cfg XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp \
    QT_QPA_PLATFORM=xcb bash -c 'echo $$ >"$1/cgroup.procs" && exec "$2" "$3"' \
    capped "$group" "$tarvel" "$first" >"$work/tarvel.log" 2>&1 &
pid=$!

question=
for _ in $(seq $((window_wait * 4))); do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=
        fail "tarvel ended (status $status) before it asked to use the disk"
    fi
    question=$(xdotool search --onlyvisible --name '^Attention!$' 2>/dev/null | head -n 1) || true
    [ -n "$question" ] && break
    sleep 0.25
done
[ -n "$question" ] || fail "no \"Attention!\" question within ${window_wait}s"
# Cancel: the load ends with its error box and nothing is read.
xdotool windowfocus --sync "$question" key --clearmodifiers Escape
error=
for _ in $(seq 80); do
    kill -0 "$pid" 2>/dev/null || fail "tarvel ended after the question"
    error=$(xdotool search --onlyvisible --name '^Error!$' 2>/dev/null | head -n 1) || true
    [ -n "$error" ] && break
    sleep 0.25
done
[ -n "$error" ] || fail "no \"Error!\" box after Cancel"
echo "tarvel asked to use the disk under a cap of $((cap / 1048576)) MB for a volume of" \
     "$((side * side * count / 1048576)) MB"
