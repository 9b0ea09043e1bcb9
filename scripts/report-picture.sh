#!/usr/bin/env bash
# The README's picture of the drift test's A4 report (docs/report.png): a day of readings a
# minute apart, a sensor drifting +0.15 °C and -0.8 %RH a day beside a steady reference,
# written by ht2207k-trend --export report.pdf with limits, its first page drawn by poppler's
# pdftoppm.
#   BUILD_DIR=build ./scripts/report-picture.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header=time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud
# A fixed pseudo-random wobble, so that the picture is the same at every run.
awk -v header="$header" -v sensor="$work/drift.csv" -v reference="$work/reference.csv" 'BEGIN {
    print header > sensor
    print header > reference
    seed = 7
    for (i = 0; i < 1440; i++) {
        minute = 8 * 60 + i
        day = 30 + int(minute / 1440)
        hh = int((minute % 1440) / 60)
        mm = minute % 60
        seed = (seed * 1103515245 + 12345) % 2147483648
        wobble = (seed / 2147483648 - 0.5) * 0.08
        printf "2026-12-%02dT%02d:%02d:00.000+01:00,1,%.2f,%.2f,0.00,0.00,9600\n", day, hh, mm,
            24.95 + 0.15 * i / 1440 + wobble, 50.4 - 0.8 * i / 1440 + 2 * wobble > sensor
        printf "2026-12-%02dT%02d:%02d:20.000+01:00,9,24.90,50.50,0.00,0.00,9600\n", day, hh,
            mm > reference
    }
}'

QT_QPA_PLATFORM=offscreen "$build/trend/ht2207k-trend" --export "$work/report.pdf" \
    --title "漂移测试：地址 1，2026-12-30 夜班" --reference "$work/reference.csv" \
    --max-drift 0.2C,1.0RH --max-error 0.5C,3RH "$work/drift.csv" || [ $? -eq 6 ]
pdftoppm -png -r 80 -f 1 -singlefile "$work/report.pdf" docs/report
echo "report-picture: docs/report.png"
