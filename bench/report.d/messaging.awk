# messaging_bench: "NAME median X us   p99 Y us" for the raw ping-pong and
# the kit's request, then "ratio (kit / raw): median R   p99 R".
/ median .* us +p99 .* us/ {
  name = $0; sub(/ +median.*/, "", name)
  for (i = 1; i <= NF; i++) { if ($i == "median") med = $(i + 1); if ($i == "p99") p99 = $(i + 1) }
  if (name ~ /raw/) { rawMed = med; rawP99 = p99 } else { kitName = name; kitMed = med; kitP99 = p99 }
}
/^ratio \(kit \/ raw\)/ {
  for (i = 1; i <= NF; i++) { if ($i == "median") rMed = $(i + 1); if ($i == "p99") rP99 = $(i + 1) }
  target = $0; sub(/.*\(/, "(", target)
  printf "%s\t%s, median %s\t%s us\traw socket ping-pong %s us\t%s\n", b, kitName, target, kitMed, rawMed, rMed
  printf "%s\t%s, p99\t%s us\traw socket ping-pong %s us\t%s\n", b, kitName, kitP99, rawP99, rP99
}
