# EP_BC and EP_BF against the outdoor temperature, drawn from the --out CSV of a quorvex-calc --rooms run
# whose rows vary t-esterna (the README's sweep):
#   gnuplot -e "results='sweep.csv'; picture='docs/sweep.png'" docs/sweep.gp
# Columns are read by their names in the CSV header; a room that stopped has empty cells and no point.
if (!exists("results")) results = 'sweep.csv'
if (!exists("picture")) picture = 'sweep.png'

set terminal pngcairo size 900,540 font "DejaVu Sans,10"
set output picture
set datafile separator ","
set title "Quorvex: primary power against outdoor temperature" font "DejaVu Sans Bold,10"
set xlabel "outdoor temperature, t esterna [°C]"
set ylabel "primary power [W]"
set grid lc rgb "#e0e0e0"
set key top right horizontal
set yrange [0:*]
plot results using "taex_C":"EP_BC_W" with linespoints pt 7 ps 0.6 lw 1.5 lc rgb "#c62828" \
       title "EP per BC [W] (heating)", \
     results using "taex_C":"EP_BF_W" with linespoints pt 7 ps 0.6 lw 1.5 lc rgb "#1f4fbf" \
       title "EP per BF [W] (cooling)"
