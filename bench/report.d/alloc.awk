# codec_alloc_bench: rows "WHAT, REQUEST  FRONTEND PLAYER US" (allocations
# per round trip, mean microseconds of a round) under a header line, then
# "... ratio R" for the codec's share of a round trip.
/^(codec alone|through the kit), / && NF >= 5 {
  what = $0; sub(/ +[0-9.]+ +[0-9.]+ +[0-9.]+$/, "", what)
  printf "%s\theap allocations per round trip, %s (front end / player)\t%s / %s\ttarget 0\t\n", b, what, $(NF-2), $(NF-1)
  us[what] = $NF
}
/ratio [0-9.]+$/ {
  printf "%s\tcodec alone, entry title, both sides\t%s us\tround trip through the kit %s us\t%s\n", b, us["codec alone, entry title"], us["through the kit, entry title"], $NF
}
