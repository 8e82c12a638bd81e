# mpris_bench: rows "row<TAB>measurement<TAB>figure<TAB>reference<TAB>ratio",
# and "...: skipped: why" lines when VLC or the bus is not there.
$1 == "row" { printf "%s\t%s\t%s\t%s\t%s\n", b, $2, $3, $4, $5 }
/skipped:/ { printf "%s\t%s\t\t\t-\n", b, $0 }
