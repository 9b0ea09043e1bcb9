#!/usr/bin/env bash
# Builds everything with g++ and with clang++ at -Wall -Wextra -Werror, then runs clang-tidy
# (its default checks) and cppcheck over our own sources, not Qt's generated files:
#   ./scripts/lint.sh
# A compiler warning fails the run; what clang-tidy and cppcheck say is printed for review.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in run-clang-tidy cppcheck; do
    command -v "$tool" >/dev/null ||
        { echo "lint: $tool is missing (sudo apt-get install clang-tidy cppcheck)" >&2; exit 1; }
done

for compiler in ${LINT_COMPILERS:-g++ clang++}; do
    build=build-lint-$compiler
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS=-Werror >/dev/null
    cmake --build "$build" --parallel
done

# Our translation units only; the moc and uic output they include is generated code.
database=build-lint-clang++/compile_commands.json
mapfile -t sources < <(git ls-files '*.cpp' | sed "s|^|$PWD/|")

# Known reports, each a false positive of the analyzer: "Potential memory leak" in qobjectdefs.h
# and qtimer.h (Qt owns the slot object of invokeMethod and singleShot) and in sim/options.cpp
# (std::function values of a static table that lives to the end).
echo "lint: clang-tidy"
run-clang-tidy -p build-lint-clang++ -quiet -j "$(nproc)" "${sources[@]}" 2>/dev/null |
    sed 's/\x1b\[[0-9;]*m//g' | grep -E '(warning|error):' | sort -u || true

echo "lint: cppcheck"
filtered=$(mktemp --suffix=.json)
trap 'rm -f "$filtered"' EXIT
python3 - "$database" "$filtered" "$PWD/build-lint-clang++/" <<'PY'
import json, sys
entries = json.load(open(sys.argv[1]))
json.dump([e for e in entries if not e["file"].startswith(sys.argv[3])], open(sys.argv[2], "w"))
PY
# Left out, each checked by hand: members read through GetParam() or a map's value, which
# cppcheck 2.10 counts as unused; the -0 to +0 assignment in numberText; the handlers' common
# (state, view, link) signature; its parser failing on chrono literals (0ms) in the tests.
cppcheck --project="$filtered" --enable=warning,performance,portability,style --library=qt \
    --library=googletest --inline-suppr --suppress=missingIncludeSystem \
    --suppress='*:*_autogen/*' --suppress=useStlAlgorithm --suppress=unusedStructMember \
    --suppress='duplicateConditionalAssign:*/core/conversions.cpp' \
    --suppress='constParameter:*/serial/port_handlers.cpp' --suppress='cppcheckError:*/tests/*' \
    -j "$(nproc)" -q --template='{file}:{line}: {severity} [{id}] {message}' 2>&1 | sort -u
