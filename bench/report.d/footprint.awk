# frontend_footprint_bench: "BACKEND WHAT FIGURE UNIT   reference REF UNIT (WHAT)   ratio R   bound B",
# and "BACKEND skipped: ..." lines.
/ reference .* ratio / {
  backend = $1
  what = $0; sub(/^[^ ]+ +/, "", what); sub(/ +[0-9.]+ (MB|%).*/, "", what)
  fig = $0; sub(/^[^ ]+ +/, "", fig); sub(/ +reference.*/, "", fig); sub(/.* ([0-9.]+ (MB|%))/, "&", fig)
  match(fig, /[0-9.]+ (MB|%)( of a core)?$/); fig = substr(fig, RSTART, RLENGTH)
  ref = $0; sub(/.* reference +/, "", ref); sub(/ +ratio.*/, "", ref)
  r = $0; sub(/.* ratio +/, "", r); sub(/ .*/, "", r)
  bound = $0; sub(/.* bound +/, "", bound)
  printf "%s\t%s: %s (bound %s)\t%s\t%s\t%s\n", b, backend, what, bound, fig, ref, r
}
/skipped|not measured/ { printf "%s\t%s\t\t\t-\n", b, $0 }
