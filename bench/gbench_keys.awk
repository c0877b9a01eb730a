# Google Benchmark CSV (--benchmark_format=csv) to "KEY VALUE" lines: KEY is
# the benchmark's name without its run options, then a dot and the column;
# times are in milliseconds. "BM_Purchase/min_time:0.500/repeats:5/
# manual_time_median", real_time 3.4 ms, gives "BM_Purchase_median.real_time 3.4".
BEGIN { FS = "," }
$1 == "name" {
    for (i = 1; i <= NF; i++) {
        column[i] = $i
        gsub(/"/, "", column[i])
    }
    next
}
{
    name = $1
    gsub(/"/, "", name)
    gsub(/\/(iterations|min_time|repeats):[^\/]*/, "", name)
    sub(/\/manual_time/, "", name)
    scale = 1
    for (i = 1; i <= NF; i++) {
        if (column[i] == "time_unit") {
            if ($i == "ns") scale = 1e-6
            else if ($i == "us") scale = 1e-3
            else if ($i == "s") scale = 1e3
        }
    }
    for (i = 2; i <= NF; i++) {
        if ($i == "" || column[i] == "time_unit" || column[i] == "label") continue
        value = $i
        if (column[i] == "real_time" || column[i] == "cpu_time") value = value * scale
        print name "." column[i], value
    }
}
