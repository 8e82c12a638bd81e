# player_rebuild_bench: a table after the header "player rebuild (medians)":
# name (42 columns), entries, total ms, us/entry, ratio, against.
/^player rebuild \(medians\)/ { table = 1; next }
table && NF >= 5 && /^[A-Za-z(-]/ {
  name = substr($0, 1, 42); sub(/ +$/, "", name)
  split(substr($0, 44), f, " ")
  against = substr($0, 44); sub(/^ *[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +/, "", against)
  what = name (f[1] != "-" ? ", " f[1] " entries" : "")
  fig = f[2] != "-" ? f[2] " ms (" f[3] " us/request)" : f[3] " us"
  printf "%s\t%s\t%s\t%s\t%s\n", b, what, fig, against, f[4]
}
/^MPD rows skipped/ { printf "%s\t%s\t\t\t-\n", b, $0 }
