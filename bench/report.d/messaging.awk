# messaging_bench: "NAME median X us   p99 Y us" for the raw ping-pong and
# each kit path (shared memory, then ", socket"), then per path
# "ratio (kit / raw): median R   p99 R" and
# "ratio (kit socket path / raw): median R   p99 R".
/ median .* us +p99 .* us/ {
  name = $0; sub(/ +median.*/, "", name)
  for (i = 1; i <= NF; i++) { if ($i == "median") med = $(i + 1); if ($i == "p99") p99 = $(i + 1) }
  if (name ~ /raw/) { rawMed = med; rawP99 = p99 }
  else if (name ~ /socket/) { sockName = name; sockMed = med; sockP99 = p99 }
  else { kitName = name; kitMed = med; kitP99 = p99 }
}
/^ratio \(kit/ {
  for (i = 1; i <= NF; i++) { if ($i == "median") rMed = $(i + 1); if ($i == "p99") rP99 = $(i + 1) }
  target = ""; if ($0 ~ /target/) { target = $0; sub(/.*\(target/, "(target", target); target = " " target }
  if ($0 ~ /socket path/) { n = sockName; m = sockMed; p = sockP99 } else { n = kitName; m = kitMed; p = kitP99 }
  printf "%s\t%s, median%s\t%s us\traw socket ping-pong %s us\t%s\n", b, n, target, m, rawMed, rMed
  printf "%s\t%s, p99\t%s us\traw socket ping-pong %s us\t%s\n", b, n, p, rawP99, rP99
}
