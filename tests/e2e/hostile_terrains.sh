#!/usr/bin/env bash
# terrain-convert handed hostile files, as an attacker or a damaged download brings them:
# each ends with exit status 1 and one line on standard error that names the file and
# what happened, within its time limit, reads nothing outside the input's folder (the
# secret beside it never appears in any output), and leaves no OUT behind. Skipped (77)
# where the tool is not built.
set -euo pipefail
source "$(dirname "$0")/lib/common.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

convert="$BUILD_DIR/terrain-convert"
[ -x "$convert" ] || { note "terrain-convert is not built (no libassimp-dev or libgdal-dev)"; exit 77; }
inputs="$ARTIFACTS/inputs"
outputs="$ARTIFACTS/outputs"
rm -rf "$inputs" "$outputs"
mkdir -p "$inputs/files" "$outputs"

# A file outside the inputs' folder that no conversion may read: 36 bytes, nine floats'
# worth, so that a reader that follows a reference to it would make one triangle of it.
secret="$ARTIFACTS/secret.bin"
printf 'SECRET-SECRET-SECRET-SECRET-SECRET!\n' >"$secret"

gltf() {  # gltf NAME URI: a glTF 2 triangle whose buffer is the file URI
    printf '{"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":4}]}],"buffers":[{"byteLength":36,"uri":"%s"}],"bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,1]}]}' "$2" >"$inputs/files/$1"
}
ply_header() {  # ply_header VERTICES FACES [END]
    printf 'ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\nelement face %d\nproperty list uchar int vertex_indices\n%s' "$1" "$2" "${3-end_header
}"
}

gltf absolute.gltf "$secret"
gltf climbing.gltf "../../secret.bin"
mkfifo "$inputs/files/fifo.bin"
gltf fifo.gltf "fifo.bin"
ln -s "$secret" "$inputs/files/link.bin"
gltf link.gltf "link.bin"
{ ply_header 3 1; printf '0 0 0\n1 0 0\n0 0 1\n3 0 1 3\n'; } >"$inputs/files/just-past.ply"
{ ply_header 3 1; printf '0 0 0\n1 0 0\n0 0 1\n3 0 1 900000000\n'; } >"$inputs/files/far-past.ply"
printf 'OFF\n3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 0 2 9\n' >"$inputs/files/index-past.off"
cat >"$inputs/files/self-inline.x3d" <<'X3D'
<?xml version="1.0"?><X3D><Scene><Inline url="self-inline.x3d"/><Shape><IndexedFaceSet coordIndex="0 2 1 -1"><Coordinate point="0 0 0 1 0 0 0 0 1"/></IndexedFaceSet></Shape></Scene></X3D>
X3D
{ ply_header 3 1 ''; printf '0 0 0\n1 0 0\n0 0 1\n3 0 1 2\n'; } >"$inputs/files/no-end-header.ply"
cat >"$inputs/files/raw-band.vrt" <<VRT
<VRTDataset rasterXSize="6" rasterYSize="6"><VRTRasterBand dataType="Byte" band="1" subClass="VRTRawRasterBand"><SourceFilename relativetoVRT="0">$secret</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset><LineOffset>6</LineOffset></VRTRasterBand></VRTDataset>
VRT
grid() { printf 'ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n4 %s 6\n7 8 9\n' "$1"; }
grid nan >"$inputs/files/nan.asc"
grid hill >"$inputs/files/word.asc"
grid 1e39 >"$inputs/files/beyond-floats.asc"
convert -size 4000x4000 xc:black -depth 16 "$inputs/files/zeros-4000.png"
mkdir -p "$inputs/files/folder.tif"

# name | IN | extra options | what the line must say
cases=(
    "gltf-absolute|$inputs/files/absolute.gltf||$secret"
    "gltf-climbing|$inputs/files/climbing.gltf||outside the input's folder"
    "gltf-fifo|$inputs/files/fifo.gltf||not a regular file"
    "gltf-link-out|$inputs/files/link.gltf||outside the input's folder"
    "ply-index-just-past|$inputs/files/just-past.ply||out of range"
    "ply-index-far-past|$inputs/files/far-past.ply||out of range"
    "off-index-past|$inputs/files/index-past.off||names vertex 9 of 3"
    "x3d-inline-of-itself|$inputs/files/self-inline.x3d||crashed"
    "ply-no-end-header|$inputs/files/no-end-header.ply|--time-limit 5|"
    "vrt-raw-band|$inputs/files/raw-band.vrt||not VRT"
    "vsicurl|/vsicurl/http://127.0.0.1:9/terrain.tif||no such file"
    "mem-pointer|MEM:::DATAPOINTER=0x1000,PIXELS=10,LINES=10||no such file"
    "ascii-grid-nan|$inputs/files/nan.asc||row 1, column 1"
    "ascii-grid-word|$inputs/files/word.asc||\"hill\""
    "ascii-grid-beyond-floats|$inputs/files/beyond-floats.asc||\"1e39\""
    "png-claims-gigabytes|$inputs/files/zeros-4000.png|--memory-limit 1|--memory-limit"
    "proc-self-mem|/proc/self/mem||mem"
    "a-folder|$inputs/files/folder.tif||not a regular file"
)
# In the sanitizer build the address sanitizer reports a crash inside the import library
# itself, in the child, before the line of ours: there only the last line is judged.
# (grep reads the whole list: with -q it could stop at the first match and leave ldd to a
# broken pipe, which pipefail would count as failure.)
sanitized=no
ldd "$convert" | grep libasan >/dev/null && sanitized=yes
for entry in "${cases[@]}"; do
    IFS='|' read -r name input options says <<<"$entry"
    out="$outputs/$name.txt"
    err="$outputs/$name.err"
    status=0
    # shellcheck disable=SC2086
    timeout 60 "$convert" "$input" "$out" $options 2>"$err" || status=$?
    [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1: $(cat "$err")"
    if [ "$sanitized" = yes ] && [ "$says" = crashed ]; then
        tail -n 1 "$err" >"$err.last" && mv "$err.last" "$err"
        says=""  # a stack overflow is an abort there, not a segmentation fault
    fi
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$name: not one line: $(cat "$err")"
    grep -q '^terrain-convert: "' "$err" || fail "$name: the line does not name the file: $(cat "$err")"
    [ -z "$says" ] || grep -qF -- "$says" "$err" || fail "$name: the line does not say \"$says\": $(cat "$err")"
    [ ! -e "$out" ] || fail "$name: an OUT was left behind"
    note "$name: $(cut -c1-160 "$err")"
done
# Under a shell's memory limit lower than --memory-limit, the conversion is held to the
# shell's, and the line names the limit that a user must move. (Not in the sanitizer
# build, where the address sanitizer's reservations forbid a limit.)
if [ "$sanitized" = no ]; then
    err="$outputs/under-ulimit.err"
    status=0
    (ulimit -v 2500000 && exec timeout 60 "$convert" "$inputs/files/zeros-4000.png" \
        "$outputs/under-ulimit.txt") 2>"$err" || status=$?
    [ "$status" -eq 1 ] || fail "under-ulimit: exit status $status, not 1: $(cat "$err")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "under-ulimit: not one line: $(cat "$err")"
    grep -qF "the shell's ulimit -v sets it" "$err" ||
        fail "under-ulimit: the line does not name the shell's limit: $(cat "$err")"
    [ ! -e "$outputs/under-ulimit.txt" ] || fail "under-ulimit: an OUT was left behind"
    note "under-ulimit: $(cut -c1-160 "$err")"
fi
[ -z "$(ls -A "$outputs" | grep -v '\.err$')" ] || fail "files left behind: $(ls -A "$outputs")"
! grep -rq SECRET "$outputs" || fail "the secret appears in an output"
note "every hostile file refused in one line; nothing left behind; nothing read outside"
