# codec_alloc_bench: rows "WHAT, REQUEST  FRONTEND PLAYER" (allocations per
# round trip) under a header line "round trip  front end  player".
/^(codec alone|through the kit), / && NF >= 4 {
  what = $0; sub(/ +[0-9.]+ +[0-9.]+$/, "", what)
  printf "%s\theap allocations per round trip, %s (front end / player)\t%s / %s\ttarget 0\t\n", b, what, $(NF-1), $NF
}
