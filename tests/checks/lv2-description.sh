#!/bin/sh
# Validates the LV2 bundle's description against the LV2 vocabularies installed with lv2-dev
# (lv2_validate, which runs sord_validate from sordi). Passes when every error it reports is one
# of those allowed below, each with its reason; prints every error either way.
#
#   lv2-description.sh BUNDLE_FOLDER
#
# Allowed: lv2:portProperty (lv2:enumeration, lv2:toggled) on the Spin Down parameter. The core
# vocabulary gives lv2:portProperty the domain lv2:Port, and a parameter is no port; but it
# is the only way LV2 has to say that a parameter is a switch, and hosts read it there (Ardour
# shows such a parameter as a toggle).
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
allowed='^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port> \| [^ ]*:Spindown_isSpinningDown \| http://lv2plug.in/ns/lv2core#portProperty \| http://lv2plug.in/ns/lv2core#(enumeration|toggled)$'

printf '%s\n' "$out" | grep -E '^Found [0-9]+ errors' || { echo "lv2-description: lv2_validate did not run:"; printf '%s\n' "$out"; exit 1; }
printf '%s\n' "$errors" | while IFS= read -r e; do
  [ -n "$e" ] || continue
  if printf '%s\n' "$e" | grep -Eq "$allowed"; then
    echo "allowed: $e"
  else
    echo "ERROR: $e"
  fi
done
unexpected=$(printf '%s\n' "$errors" | grep -v '^$' | grep -Evc "$allowed") || [ $? -eq 1 ]
echo "lv2-description: $unexpected unexplained errors"
[ "$unexpected" -eq 0 ]
