#!/bin/sh
# Validates the LV2 bundle's description against the LV2 vocabularies installed with lv2-dev
# (lv2_validate, which runs sord_validate from sordi): passes only when it reports no error, and
# prints every error it reports, one a line.
#
#   lv2-description.sh BUNDLE_FOLDER
set -eu
bundle=$1
command -v lv2_validate >/dev/null && command -v sord_validate >/dev/null \
  || { echo "lv2-description: lv2_validate and sord_validate are needed (scripts/setup.sh)" >&2; exit 2; }

# lv2_validate splits its arguments at spaces, which bundle names hold: it is given names alone.
# Its exit status says only whether it found errors; the errors themselves are judged below.
out=$(cd "$bundle" && lv2_validate manifest.ttl dsp.ttl ui.ttl 2>&1) || echo "lv2-description: lv2_validate reported errors"
# One line per error: "error: <what>" followed by subject, predicate and object lines.
errors=$(printf '%s\n' "$out" | awk '
  /^error:/ { if (e != "") print e; e = $0; n = 0; next }
  e != "" && /^ +[^ ]/ { sub(/^ +/, ""); e = e " | " $0; if (++n == 3) { print e; e = "" } next }
  e != "" && /^ *$/ { next }
  e != "" { print e; e = "" }
  END { if (e != "") print e }')

summary=$(printf '%s\n' "$out" | grep -E '^Found [0-9]+ errors') \
  || { echo "lv2-description: lv2_validate did not run:"; printf '%s\n' "$out"; exit 1; }
printf '%s\n' "$errors" | sed -n 's/^\(..*\)$/ERROR: \1/p'
echo "lv2-description: $summary"
case $summary in "Found 0 errors "*) ;; *) exit 1 ;; esac
