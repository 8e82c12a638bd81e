# frontend_key_bench: rows "PLAYER ENTRIES key(ms) p99(ms) us/entry TARGET
# trip(us) (n+1)trips(ms) ratio VSLIST" after a header naming them; TARGET
# is "<=N ms" or "-", VSLIST a ratio or "-".
$1 ~ /^--(playlist|mpd)$/ && $2 ~ /^[0-9]+$/ && NF >= 10 {
  target = $6 == "-" ? "" : "target " $6 " " $7 "; "
  shift = $6 == "-" ? 0 : 1
  trip = $(7 + shift); trips = $(8 + shift); ratio = $(9 + shift); vs = $(10 + shift)
  what = "top-level Down, key to presented frame, headless 1920x1080, " $1 ", " $2 " entries"
  fig = $3 " ms (p99 " $4 ", " $5 " us/entry)"
  if (vs != "-") {
    printf "%s\t%s\t%s\t%s--playlist, same size (target <= 1.2x)\t%s\n", b, what, fig, target, vs
  } else {
    printf "%s\t%s\t%s\t%s(n+1) round trips %s ms (one %s us)\t%s\n", b, what, fig, target, trips, trip, ratio
  }
}
$1 ~ /^--(playlist|mpd)$/ && $3 == "skipped:" { printf "%s\t%s\t\t\t-\n", b, $0 }
