# display_cpu_bench: "wayland WHAT F % of a core   x11: REFERENCE R %   ratio Q".
/ % of a core +x11: / {
  what = $0; sub(/^wayland +/, "", what); sub(/ +[0-9.]+ % of a core.*/, "", what)
  fig = $0; sub(/ % of a core.*/, "", fig); sub(/.* /, "", fig)
  ref = $0; sub(/.* x11: +/, "", ref); sub(/ +ratio.*/, "", ref); gsub(/ +/, " ", ref)
  r = $NF
  printf "%s\twayland: %s\t%s %% of a core\tx11, %s\t%s\n", b, what, fig, ref, r
}
/skipped|failed/ { printf "%s\t%s\t\t\t-\n", b, $0 }
