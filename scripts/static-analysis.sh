#!/usr/bin/env bash
# Static analysis of the driver (src/) and its tools (tools/). Every finding
# fails; a false positive is suppressed where it stands, with its reason
# (NOLINT(check) for clang-tidy, "cppcheck-suppress id" for cppcheck), and a
# check that does not suit the code is left out in .clang-tidy or
# .cppcheck-suppressions, again with its reason.
#
#   scripts/static-analysis.sh
#
# Check groups, one PASS or FAIL line each, the last line "N passed, M failed":
#   clang-tidy driver (Linux)   src/, the Linux build's compile database
#   clang-tidy driver (Win32)   src/ again, 32-bit Windows: the MinGW build's
#                               compile database, parsed by clang for
#                               i686-w64-mingw32 (port_win32.cpp, log_win32.cpp,
#                               dcb_settings.cpp and 32-bit sizes)
#   clang-tidy tools            tools/ (Linux; for Win32 the Windows back end
#                               platform_win32.cpp and every tools source with
#                               code of its own for _WIN32), with cert-err33-c
#                               off (see .clang-tidy)
#   cppcheck driver, cppcheck tools
#   format strings              no received text ever reaches a format string
#   layers                      no file of src/ includes a header of a layer
#                               above its own (base < serial < chiller < host)
#   layout                      every C and C++ file git tracks is laid out as
#                               .clang-format says (clang-format --dry-run)
#
# Configures build-analysis (Linux, compile database only; nothing is built)
# and build-analysis/win32 (MinGW, likewise). Installs clang-tidy, cppcheck
# and the MinGW compiler when they are missing (needs root). About two minutes
# on two cores. Exits non-zero when any group fails.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
build="$root/build-analysis"
win32_config="$build/win32"
win32_db="$build/win32-db"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
step() { printf '\n=== %s\n' "$*"; }

# --- tools --------------------------------------------------------------------

source scripts/install-packages.sh
install_packages static-analysis cmake g++ clang-tidy clang-format cppcheck g++-mingw-w64-i686 libcli11-dev nlohmann-json3-dev libtomlplusplus-dev || exit 1
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
echo "$("$tidy" --version | grep -i version | head -n 1 | sed 's/^ *//'), $(cppcheck --version)"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# --- compile databases --------------------------------------------------------

step "compile databases"
# The benchmarks are no part of the analysis; leaving them out keeps their
# work in progress from breaking it.
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVOREV_BENCH=OFF >"$logs/cmake.log" 2>&1 ||
    { cat "$logs/cmake.log"; echo "static-analysis: configuring $build failed" >&2; exit 1; }
echo "$build/compile_commands.json"

# The Win32 database: the MinGW configuration's commands, with the compiler
# swapped for clang targeting i686-w64-mingw32 on the MinGW C++ headers (clang
# does not find them by itself) and the one GCC-only flag dropped.
win32_ok=1
if cmake -S . -B "$win32_config" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DVOREV_BENCH=OFF -DVOREV_TESTS=OFF >"$logs/cmake-win32.log" 2>&1; then
    mingw_cxx_includes=$(echo | i686-w64-mingw32-g++ -x c++ -E -v - 2>&1 |
        sed -n '/search starts here:/,/End of search list/p' | grep '^ .*/include/c++' | sed 's/^ */-isystem /' | tr '\n' ' ')
    mkdir -p "$win32_db"
    sed -E -e "s#\"command\": \"[^ ]*i686-w64-mingw32-g\\+\\+ #\"command\": \"clang++ --target=i686-w64-mingw32 -nostdinc++ $mingw_cxx_includes#" \
        -e 's# -fno-keep-inline-dllexport##' "$win32_config/compile_commands.json" >"$win32_db/compile_commands.json"
    echo "$win32_db/compile_commands.json"
else
    cat "$logs/cmake-win32.log"
    win32_ok=0
fi

# Sources of a compile database under a folder of the tree, one a line.
sources_in() {  # DATABASE FOLDER [NAME-PATTERN]
    grep -o "\"file\": \"$root/$2/[^\"]*\"" "$1" | sed 's/^"file": "//; s/"$//' | grep -E "${3:-.}" | sort -u
}

# --- clang-tidy ---------------------------------------------------------------

# Runs clang-tidy on the files (standard input, one a line), two at a time,
# each file's output in a log of its own; prints the findings once each.
# Checks come from .clang-tidy; EXTRA_CHECKS is added to them.
tidy_files() {  # NAME DATABASE_DIR EXTRA_CHECKS
    local db=$2 extra=$3 out="$logs/tidy-$1"
    mkdir -p "$out"
    local count
    count=$(tee "$out/files" | grep -c .)
    if [ "$count" -eq 0 ]; then
        echo "no sources found"
        return 1
    fi
    echo "$count files"
    local status=0
    # shellcheck disable=SC2016  # the inner shell expands them
    tr '\n' '\0' <"$out/files" | xargs -0 -P "$jobs" -n 1 sh -c '
        log="$0/$(echo "$4" | tr / _).log"
        if "$1" -p "$2" --quiet ${3:+--checks=$3} "$4" >"$log" 2>&1; then rm -f "$log"; fi
    ' "$out" "$tidy" "$db" "$extra" || status=1
    if ls "$out"/*.log >/dev/null 2>&1; then
        # A header's finding shows once for every file that includes it.
        grep -hE '^[^ ].*: (error|warning): ' "$out"/*.log | sed 's/,-warnings-as-errors\]$/]/' | sort -u
        grep -L -E ': (error|warning): ' "$out"/*.log | while read -r log; do tail -n 20 "$log"; done
        status=1
    fi
    return $status
}

step "clang-tidy driver (Linux)"
if sources_in "$build/compile_commands.json" src | tidy_files linux-src "$build" ""; then
    pass "clang-tidy driver (Linux)"
else
    fail "clang-tidy driver (Linux)"
fi

step "clang-tidy driver (Win32)"
if [ "$win32_ok" -eq 1 ] && sources_in "$win32_db/compile_commands.json" src | tidy_files win32-src "$win32_db" ""; then
    pass "clang-tidy driver (Win32)"
else
    fail "clang-tidy driver (Win32)"
fi

# The tools' sources that the Win32 build compiles differently: the Windows
# back end and every file with a _WIN32 branch of its own.
win32_tool_sources() {
    local file
    sources_in "$win32_db/compile_commands.json" tools | while read -r file; do
        case "$file" in
            *_win32.cpp) echo "$file" ;;
            *) if grep -q '_WIN32' "$file"; then echo "$file"; fi ;;
        esac
    done
}

step "clang-tidy tools (Linux, and the Win32 sources)"
tools_ok=1
sources_in "$build/compile_commands.json" tools | tidy_files linux-tools "$build" -cert-err33-c || tools_ok=0
if [ "$win32_ok" -eq 1 ]; then
    win32_tool_sources | tidy_files win32-tools "$win32_db" -cert-err33-c || tools_ok=0
else
    tools_ok=0
fi
if [ "$tools_ok" -eq 1 ]; then pass "clang-tidy tools"; else fail "clang-tidy tools"; fi

# --- cppcheck -----------------------------------------------------------------

# Definite findings only (no --inconclusive): a gate must not fail on a
# "maybe". Every #if configuration of a file is checked, the Win32 ones
# included. Suppressions with their reasons: .cppcheck-suppressions.
cppcheck_tree() {  # FOLDER INCLUDE-DIR...
    local folder=$1
    shift
    local includes=()
    local dir
    for dir in "$@"; do includes+=(-I "$dir"); done
    cppcheck --enable=warning,performance,portability,style --inline-suppr --error-exitcode=1 --std=c++17 \
        --language=c++ --library=posix --suppressions-list=.cppcheck-suppressions -j "$jobs" --quiet \
        --template='{file}:{line}:{column}: {severity}: {message} [{id}]' "${includes[@]}" "$folder"
}

step "cppcheck driver"
if cppcheck_tree src include src; then pass "cppcheck driver"; else fail "cppcheck driver"; fi

step "cppcheck tools"
if cppcheck_tree tools include tools/host tools/lumhost tools/gateway tools/translator-sim; then pass "cppcheck tools"; else fail "cppcheck tools"; fi

# --- format strings -----------------------------------------------------------

# No text the driver receives (replies, tag names, file names, device names)
# may ever reach a format string: it would be read as conversions and could
# read or write the host's memory. The driver logs through LogLine(level,
# format, ...), which formats into a bounded buffer and hands the host the
# finished line as err(level, "%s", line); the only other call of the host's
# err is err(level, "") for the empty line before a telegram trace. Checked:
#   1. every driver source is compiled with -Wformat=2 (which holds
#      -Wformat-nonliteral and -Wformat-security) and -Werror;
#   2. LogLine is declared __attribute__((format(printf, 2, 3))), so those
#      warnings apply to its callers;
#   3. the compiler, with the driver's own flags, really refuses a LogLine call
#      whose format is not a literal;
#   4. every LogLine( call in src/ passes a string literal as its format (on
#      the line of the call: split such a call after the format, not before);
#   5. the host's err is reached only as HostErr()(level, "%s", ...) or
#      HostErr()(level, ""), only in src/base/log.cpp, and never called by its
#      own name.
step "format strings"
format_ok=1
format_fail() { printf '%s\n' "$@"; format_ok=0; }

driver_commands=$(grep '"command": ' "$build/compile_commands.json" | grep " $root/src/")
[ -n "$driver_commands" ] || format_fail "no driver sources in $build/compile_commands.json"
without_flag=$(echo "$driver_commands" | grep -v -e ' -Wformat=2 ' | grep -o " $root/src/[^ \"]*")
[ -z "$without_flag" ] || format_fail "compiled without -Wformat=2:" "$without_flag"
echo "$driver_commands" | grep -q -v -e ' -Werror ' && format_fail "a driver source is compiled without -Werror"

grep -A3 -E '^void LogLine\(int level, const char\* format, \.\.\.\)' src/base/log.h |
    grep -q '__attribute__((format(printf, 2, 3)))' ||
    format_fail "src/base/log.h: LogLine lacks __attribute__((format(printf, 2, 3)))"

log_command=$(grep '"command": ' "$build/compile_commands.json" | grep " $root/src/base/log.cpp\"" | head -n 1 |
    sed -E 's/^ *"command": "//; s/"$//; s/ -o [^ ]+//; s/ -c [^ ]+$//')
if [ -z "$log_command" ]; then
    format_fail "no compile command for src/base/log.cpp"
else
    for call in 'vorev::LogLine(0, text);' 'vorev::LogLine(0, text, 1);'; do
        probe="#include \"base/log.h\"
void Probe(const char* text) { $call }"
        # shellcheck disable=SC2086  # the command's words, as the build runs them
        if echo "$probe" | $log_command -fsyntax-only -x c++ - >"$logs/probe.log" 2>&1; then
            format_fail "the driver's flags accept a non-literal format: $call"
        elif ! grep -q -e 'format-nonliteral' -e 'format-security' "$logs/probe.log"; then
            cat "$logs/probe.log"
            format_fail "the probe $call failed for another reason than its format"
        fi
    done
fi

calls=$(grep -rn --include='*.cpp' --include='*.h' 'LogLine(' src | grep -v -E ':[0-9]+:void LogLine\(int level')
bad_calls=$(echo "$calls" | grep -v -E 'LogLine\([[:space:]]*[A-Za-z0-9_:]+[[:space:]]*,[[:space:]]*"')
[ -z "$bad_calls" ] || format_fail "LogLine calls whose format is not a literal on the call's line:" "$bad_calls"
echo "$(echo "$calls" | grep -c .) LogLine calls checked"

host_err=$(grep -rn --include='*.cpp' --include='*.h' -E '(^|[^A-Za-z0-9_])HostErr\(\)' src |
    grep -v -E '^src/base/log\.h:[0-9]+:HostErrFunction HostErr\(\);$' |
    grep -v -E '^src/base/log_(posix|win32)\.cpp:[0-9]+:HostErrFunction HostErr\(\) \{( return &err; \})?$')
bad_host_err=$(echo "$host_err" | grep -v -E '^src/base/log\.cpp:[0-9]+:.*HostErr\(\)\([[:space:]]*[A-Za-z0-9_]+[[:space:]]*,[[:space:]]*("%s"[[:space:]]*,|""[[:space:]]*\))')
[ -z "$bad_host_err" ] || format_fail "the host's err called other than as HostErr()(level, \"%s\", ...) or HostErr()(level, \"\") in src/base/log.cpp:" "$bad_host_err"
echo "$(echo "$host_err" | grep -c .) calls of the host's err checked"
by_name=$(grep -rn --include='*.cpp' --include='*.h' 'err' src | sed -E 's#//.*$##' |
    grep -E '(^|[^A-Za-z0-9_&])err[[:space:]]*\(' |
    grep -v -E '^src/base/log_win32\.cpp:[0-9]+:extern "C" __declspec\(dllimport\) int __cdecl err\(')
[ -z "$by_name" ] || format_fail "the host's err called by its name:" "$by_name"

if [ "$format_ok" -eq 1 ]; then pass "format strings"; else fail "format strings"; fi

# --- layers -------------------------------------------------------------------

# The driver's folders are layers, bottom up: base (log, text, clock) < serial
# (port and telegram exchange) < chiller (the protocol) < host (entry, command
# table, lifecycle, init file). A file includes headers of its own layer and
# of the layers below it, and the public header "vorev/lum.h", never one of a
# layer above. Every folder of src/ must be one of the layers, so that no new
# folder escapes the rule.
step "layers"
layers=(base serial chiller host)
layers_ok=1
for folder in src/*/; do
    folder=${folder%/}
    case " ${layers[*]} " in
        *" ${folder#src/} "*) ;;
        *) echo "$folder is no layer: add it to the layers of scripts/static-analysis.sh and the README"
           layers_ok=0 ;;
    esac
done
checked=0
for i in "${!layers[@]}"; do
    checked=$((checked + $(find "src/${layers[i]}" -name '*.cpp' -o -name '*.h' | grep -c .)))
    above=("${layers[@]:i+1}")
    [ ${#above[@]} -gt 0 ] || continue
    above_pattern=$(IFS='|'; echo "${above[*]}")
    found=$(grep -rnE --include='*.cpp' --include='*.h' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above_pattern)/" "src/${layers[i]}")
    if [ -n "$found" ]; then
        printf 'src/%s includes a layer above it (%s):\n%s\n' "${layers[i]}" "${above[*]}" "$found"
        layers_ok=0
    fi
done
echo "$checked files checked"
if [ "$layers_ok" -eq 1 ]; then pass "layers"; else fail "layers"; fi

# --- layout -------------------------------------------------------------------

# One layout for the whole tree, .clang-format's; a file that strays is named
# with its first differences. Fix with: git ls-files '*.c' '*.cpp' '*.h' |
# xargs clang-format -i
step "layout"
format=$(command -v clang-format-14 || command -v clang-format)
layout_ok=1
layout_files=0
while IFS= read -r file; do
    layout_files=$((layout_files + 1))
    if ! "$format" --dry-run --Werror "$file" >"$logs/layout" 2>&1; then
        head -n 6 "$logs/layout"
        layout_ok=0
    fi
done < <(git ls-files '*.c' '*.cpp' '*.h')
echo "$layout_files files checked"
if [ "$layout_ok" -eq 1 ] && [ "$layout_files" -gt 0 ]; then pass "layout"; else fail "layout"; fi

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
