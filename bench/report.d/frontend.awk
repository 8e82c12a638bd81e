# frontend_key_bench: rows "entries key(ms) trip(us) threadTrip(us)
# (n+1)trips(ms) ratio extra/entry(us)" under a header naming them.
$1 ~ /^[0-9]+$/ && NF == 7 {
  printf "%s\ttop-level Down with %s entries, key to screen\t%s ms\t(n+1) round trips %s ms (one %s us)\t%s\n", b, $1, $2, $5, $3, $6
}
