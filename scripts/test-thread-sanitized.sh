#!/usr/bin/env bash
# Builds the tests that start the background reader under ThreadSanitizer in build-tsan/ and
# runs them there through CTest. Any report fails its test unless it is suppressed; the
# suppressions (scripts/sanitizers/tsan.supp) name Firebird's client library and the engine it
# loads, and three reports made of Qt's own frames, none of which are built with the sanitizer.
# A suppression by library hides a report if either stack passes through that library.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
tests=(test_background test_browsing test_concurrent test_find)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DKELVARON_WERROR="${KELVARON_WERROR:-OFF}" > /dev/null
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}"

# The engine holds more locks at once than the deadlock detector can follow.
export TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=0:suppressions=$root/scripts/sanitizers/tsan.supp"
cd "$build"
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
# Now and then, on this machine's kernel, the sanitizer's own runtime asks for an impossible
# mapping (hundreds of terabytes) and the test dies with "ThreadSanitizer failed to allocate"
# before any report: seen about once in eight runs, at no fixed place, with or without address
# randomisation. A test that died that way, and only that way, runs again, twice at most; a
# report of a race or any other failure fails at once.
log="$build/Testing/Temporary/LastTest.log"
for attempt in 1 2 3; do
  if [ "$attempt" = 1 ]; then
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R "$regex" "$@" && exit 0
  else
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --rerun-failed "$@" && exit 0
  fi
  if grep -q "WARNING: ThreadSanitizer\|FAIL!" "$log" || ! grep -q "ThreadSanitizer failed to allocate" "$log"; then
    exit 1
  fi
  echo "the sanitizer's runtime could not map its memory: the tests that died of it run again"
done
exit 1
