# interface_bench: "BACKEND WHAT X ms   memcpy Y ms   ratio R", and
# "BACKEND band redraw at 10 Hz P % of a core" (no reference).
/ ms +memcpy .* ms +ratio / {
  backend = $1
  what = $0; sub(/^[^ ]+ +/, "", what); sub(/ +[0-9.]+ ms +memcpy.*/, "", what)
  for (i = 1; i <= NF; i++) { if ($i == "memcpy") ref = $(i + 1); if ($i == "ratio") r = $(i + 1) }
  fig = $0; sub(/ ms +memcpy.*/, "", fig); sub(/.* /, "", fig)
  printf "%s\t%s: %s\t%s ms\tmemcpy of the same pixels %s ms\t%s\n", b, backend, what, fig, ref, r
}
/% of a core/ {
  what = $0; sub(/^[^ ]+ +/, "", what); sub(/ +[0-9.]+ % of a core.*/, "", what)
  fig = $0; sub(/ % of a core.*/, "", fig); sub(/.* /, "", fig)
  printf "%s\t%s: %s\t%s %% of a core\t(none)\t-\n", b, $1, what, fig
}
/skipped/ { printf "%s\t%s\t\t\t-\n", b, $0 }
