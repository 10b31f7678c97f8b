#!/usr/bin/env bash
# Checks the Win32 driver's export and import tables.
#   scripts/check-dll.sh BUILD_DIR
# BUILD_DIR/vorev.dll must be a PE32 i386 DLL that exports exactly one name,
# LumMain, imports err from KESTRO.exe, needs no MinGW runtime DLL, and
# carries version information with the project's version (from the build's
# CMakeCache.txt); in a Release or MinSizeRel build it has no debug data.
# Prints PASS/FAIL per check; the last line is "N passed, M failed". Exits
# non-zero when a check fails. OBJDUMP overrides the objdump used.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi

build_dir="$1"
dll="$build_dir/vorev.dll"
objdump="${OBJDUMP:-i686-w64-mingw32-objdump}"
passed=0
failed=0

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() {  # check DESCRIPTION COMMAND...
    local what="$1"
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

if ! command -v "$objdump" >/dev/null 2>&1; then
    fail "$objdump is available"
    summary
fi
if [ ! -f "$dll" ]; then
    fail "$dll exists"
    summary
fi

header="$("$objdump" -f "$dll" 2>&1)"
private="$("$objdump" -p "$dll" 2>&1)"

# Names of the export table, one a line.
exports="$(printf '%s\n' "$private" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[[:space:]]*$/ { inside = 0 }
    inside && /\[ *[0-9]+\]/ { sub(/^[[:space:]]*\[ *[0-9]+\][[:space:]]*/, ""); print }')"
# Entries of the export address table (named or by ordinal only).
export_slots_hex="$(printf '%s\n' "$private" | awk '
    /^Number in:/ { inside = 1; next }
    inside && /^[[:space:]]*Export Address Table[[:space:]]+[0-9a-fA-F]+[[:space:]]*$/ { print $NF; exit }')"
export_slots=$((16#${export_slots_hex:-0}))
characteristics="$(printf '%s\n' "$private" | awk '/^Characteristics[[:space:]]+0x[0-9a-fA-F]+/ { print $2; exit }')"
# Imports as "DLL<TAB>name", one a line.
imports="$(printf '%s\n' "$private" | awk '
    /^[[:space:]]*DLL Name:/ { dll = $3; next }
    /^[[:space:]]*$/ { dll = "" }
    dll != "" && /^[[:space:]]*[0-9a-fA-F]+[[:space:]]+[0-9]+[[:space:]]+[^[:space:]]/ { print dll "\t" $3 }')"
import_dlls="$(printf '%s\n' "$private" | awk '/^[[:space:]]*DLL Name:/ { print $3 }')"

is_pe32_i386_dll() {
    printf '%s\n' "$header" | grep -q 'file format pei-i386' &&
        printf '%s\n' "$private" | grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' &&
        (( ${characteristics:-0} & 0x2000 ))  # IMAGE_FILE_DLL
}
exports_only_lummain() {
    [ "$exports" = "LumMain" ] && [ "$export_slots" -eq 1 ]
}
imports_err_from_kestro() {
    printf '%s\n' "$imports" | grep -Fqx $'KESTRO.exe\terr'
}
no_mingw_runtime() {
    ! printf '%s\n' "$import_dlls" | grep -Eqi '^(libgcc_s|libstdc\+\+|libwinpthread)'
}

check "PE32 i386 DLL image" is_pe32_i386_dll
check "export table holds exactly one name, LumMain (names: $(printf '%s' "$exports" | tr '\n' ' ' | sed 's/ $//'); address table entries: $export_slots)" exports_only_lummain
check "imports err from KESTRO.exe" imports_err_from_kestro
check "no MinGW runtime DLL imported (imports from: $(printf '%s' "$import_dlls" | tr '\n' ' '))" no_mingw_runtime

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt" 2>/dev/null | head -n 1; }
project_version=$(cache_value CMAKE_PROJECT_VERSION)
build_type=$(cache_value CMAKE_BUILD_TYPE)
sections="$("$objdump" -h "$dll" 2>&1)"
# The string table of VERSIONINFO is UTF-16: each name is followed by its value.
version_value() { strings -el -n 1 "$dll" | grep -A1 -x "$1" | sed -n 2p; }
has_version_info() {
    printf '%s\n' "$sections" | grep -Eq '[[:space:]]\.rsrc[[:space:]]' &&
        [ -n "$project_version" ] &&
        [ "$(version_value FileVersion)" = "$project_version" ] &&
        [ "$(version_value ProductVersion)" = "$project_version" ] &&
        [ "$(version_value OriginalFilename)" = "vorev.dll" ]
}
no_debug_data() {
    ! printf '%s\n' "$sections" | grep -Eq '[[:space:]]\.debug'
}
check "version information: FileVersion and ProductVersion $project_version, OriginalFilename vorev.dll (found: $(version_value FileVersion))" has_version_info
case "$build_type" in
Release | MinSizeRel) check "no debug data in a $build_type build (no .debug sections)" no_debug_data ;;
*) echo "SKIP: no debug data: a $build_type build keeps it" ;;
esac
summary
