#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, ASan and UBSan) in their own build folder and
# runs each of them for the given seconds (default 600), all at once, on seed corpora made from
# tests/fixtures. Not part of CI.
#   scripts/fuzz.sh [seconds]
# Environment: ORVANTA_FUZZ_DIR (build folder, default build-fuzz), ORVANTA_FUZZ_JOBS (build jobs),
# ORVANTA_FUZZ_TARGETS (names to run, default all), FUZZ_FLAGS (more libFuzzer flags).
# Inputs that break a target are kept as <build>/fuzz-runs/<target>/artifacts/crash-*; run one again
# with <build>/fuzz/<target> <file>. The corpora grow in <build>/fuzz-runs/<target>/corpus; the
# inputs of fuzz/reproducers/<target>/ (each once broke the target) join them.
set -euo pipefail
seconds="${1:-600}"
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANTA_FUZZ_DIR:-$top/build-fuzz}"
jobs="${ORVANTA_FUZZ_JOBS:-4}"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORVANTA_FUZZ=ON -DORVANTA_TESTS=OFF -DORVANTA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target orvanta_fuzzers

runs="$build/fuzz-runs"
seeds="$runs/seeds"
rm -rf "$seeds"
python3 "$top/fuzz/make_seeds.py" "$seeds"

declare -A max_len=([tag_tokenizer_fuzz]=2048 [page_writers_fuzz]=16384 [settings_xml_fuzz]=8192
                    [robots_fuzz]=8192 [htaccess_fuzz]=8192 [urls_fuzz]=2048
                    [zip_directory_fuzz]=8192 [zip_extra_field_fuzz]=1024 [zip_mbhdr_fuzz]=512
                    [ftp_listing_fuzz]=16384 [ftp_reply_reader_fuzz]=8192 [ftp_addresses_fuzz]=1024
                    [icons_fuzz]=32768 [syntax_definition_fuzz]=16384 [version_compare_fuzz]=256
                    [csv_records_fuzz]=4096 [spy_filters_fuzz]=4096)
targets=${ORVANTA_FUZZ_TARGETS:-$(cd "$top/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')}

run_one() {
  local target="$1" dir="$runs/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  [ -d "$seeds/$target" ] && cp -n "$seeds/$target"/* "$dir/corpus/" 2>/dev/null || true
  # Inputs that once broke the target run first, so a regression shows at once.
  [ -d "$top/fuzz/reproducers/$target" ] && cp -n "$top/fuzz/reproducers/$target"/* "$dir/corpus/" 2>/dev/null || true
  local dict=()
  [ -f "$top/fuzz/dicts/$target.dict" ] && dict=(-dict="$top/fuzz/dicts/$target.dict")
  # The page writers log pages without "</head>", the syntax-definition reader every refused document; those
  # lines are left out of the log.
  set +e
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${max_len[$target]:-4096}" "${dict[@]}" -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
    ${FUZZ_FLAGS:-} "$dir/corpus" 2>&1 | grep -av -e "^Can't find </head>" -e "^Syntax definition not loaded: " >"$dir/log"
  echo "${PIPESTATUS[0]}" >"$dir/status"
  set -e
}

for target in $targets; do
  echo "fuzzing $target for ${seconds}s"
  run_one "$target" &
done
wait

failed=0
for target in $targets; do
  dir="$runs/$target"
  status="$(cat "$dir/status")"
  execs="$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || true)"
  if [ "$status" = 0 ]; then
    echo "ok      $target (${execs:-?} runs)"
  else
    failed=1
    echo "FAILED  $target (exit $status); log: $dir/log"
    grep -a -m 5 -E "invariant broken|ERROR: (Address|Undefined|libFuzzer|LeakSanitizer)|runtime error|SUMMARY" "$dir/log" | sed 's/^/        /' || true
    ls "$dir/artifacts" | sed 's/^/        artifact: /' || true
  fi
done
exit "$failed"
