#!/usr/bin/env bash
# run_demo.sh PROGRAM SCRIPT FOLDER: solves one script in a fresh folder and says where the results are.
set -euo pipefail
program=$(realpath "$1")
script=$(realpath "$2")
folder=$3
rm -rf "$folder"
mkdir -p "$folder"
cp "$script" "$folder/"
cd "$folder"
"$program" -S "$(basename "$script")" </dev/null
stem=$(basename "$script" .pde)
results=$(pwd)
[ -d "${stem}_output" ] && results=$(pwd)/${stem}_output
echo
echo "Results of $(basename "$script") are in $results:"
ls -1 "$results"
