# frontend_key_bench: rows "PLAYER ENTRIES RUNS key(ms) best(ms) p99(ms)
# us/entry TARGET trip(us) (n+1)trips(ms) ratio VSLIST" after a header naming
# them; TARGET is "<=N ms" or "-", VSLIST a ratio or "-".
$1 ~ /^--(playlist|mpd)$/ && $2 ~ /^[0-9]+$/ && NF >= 12 {
  target = $8 == "-" ? "" : "target " $8 " " $9 "; "
  shift = $8 == "-" ? 0 : 1
  trip = $(9 + shift); trips = $(10 + shift); ratio = $(11 + shift); vs = $(12 + shift)
  what = "top-level Down, key to presented frame, headless 1920x1080, " $1 ", " $2 " entries"
  fig = $4 " ms (median of " $3 " runs, best " $5 ", p99 " $6 ", " $7 " us/entry)"
  if (vs != "-") {
    printf "%s\t%s\t%s\t%s--playlist, same size, median over the rounds of each round's ratio (target <= 1.2x)\t%s\n", b, what, fig, target, vs
  } else {
    printf "%s\t%s\t%s\t%s(n+1) round trips %s ms (one %s us)\t%s\n", b, what, fig, target, trips, trip, ratio
  }
}
$1 ~ /^--(playlist|mpd)$/ && $3 == "skipped:" { printf "%s\t%s\t\t\t-\n", b, $0 }
