# decode_bench: a header "decode of a N-byte message, median (p99) in us",
# then "NAME: MEDIAN (P99)" for the message measured and for its reference,
# then "ratio: R".
/^decode of / { what = $0; sub(/, median.*/, "", what) }
/^ *[^:]+: +[0-9.]+ +\( *[0-9.]+\)/ {
  name = $0; sub(/^ +/, "", name); sub(/:.*/, "", name)
  value = $0; sub(/^[^:]+: +/, "", value); median = value; sub(/ .*/, "", median)
  p99 = value; sub(/.*\( */, "", p99); sub(/\).*/, "", p99)
  n++; names[n] = name; medians[n] = median; p99s[n] = p99
}
/^ *ratio: / {
  r = $0; sub(/.*ratio: +/, "", r)
  printf "%s\t%s: %s, median\t%s us (p99 %s)\t%s %s us\t%s\n", b, what, names[1], medians[1], p99s[1], names[2], medians[2], r
}
/^decoded memory, / {
  what = $0; sub(/^decoded memory, /, "", what); sub(/:.*/, "", what)
  decoded = $0; sub(/^[^:]*: /, "", decoded); sub(/ .*/, "", decoded)
  frame = $0; sub(/.* from a /, "", frame); sub(/-byte.*/, "", frame)
  r = $0; sub(/.*ratio /, "", r)
  printf "%s\tdecoded memory of a largest frame, %s\t%.2f MB\tthe frame, %.2f MB\t%s\n", b, what, decoded / 1e6, frame / 1e6, r
}
