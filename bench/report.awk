# The table of scripts/bench from the figures of one run: "KEY VALUE" lines
# (bench/gbench_keys.awk, bench/server_bench.sh) and "loadgen ..." lines.
# Each figure is set against a floor measured in the same run; the ratio is
# figure / floor (for rates, rate / floor rate).

function ms(v) { return v >= 100 ? sprintf("%.0f ms", v) : v >= 1 ? sprintf("%.2f ms", v) : sprintf("%.3f ms", v) }
function mib(v) { return sprintf("%.1f MiB", v / 1048576) }
function times(v) { return sprintf("%.2f x", v) }
function has(k) { return k in val }
function verdict(ok) { return ok ? "yes" : "**no**" }
function row(figure, measured, floor, ratio, target, met) {
    printf "| %s | %s | %s | %s | %s | %s |\n", figure, measured, floor, ratio, target, met
    if (met == "**no**") missed++
}
function lg(mode, k, think, field) { return val["loadgen", mode, k, think, field] }
function has_lg(mode, k, think) { return ("loadgen" SUBSEP mode SUBSEP k SUBSEP think SUBSEP "rate") in val }

$1 == "loadgen" {
    split("rate p50 p99 replies purchases", f, " ")
    for (i = 1; i <= 5; i++) val["loadgen", $2, $3, $4, f[i]] = $(i + 4)
    next
}
$1 == "dumpload" {
    val["dumpload." $2 ".p50"] = $7
    val["dumpload." $2 ".p99"] = $8
    next
}
NF >= 2 { val[$1] = $2 }

END {
    print "| Figure | Measured | Floor (same run) | Ratio | Target | Met |"
    print "|---|---|---|---|---|---|"
    split("1000 10000 100000 1000000", sizes, " ")
    split("10^3 10^4 10^5 10^6", label, " ")
    for (i = 1; i <= 4; i++) {
        n = sizes[i]
        c = "BM_DailyCleanup/" n
        s = "BM_BareScan/" n
        if (!has(c ".real_time") || !has(s ".real_time")) continue
        r = val[c ".real_time"] / val[s ".real_time"]
        target = n == 1000000 ? "at most 2.5 x" : "-"
        met = n == 1000000 ? verdict(r <= 2.5) : "-"
        at = has(c ".draw_at") ? sprintf(" (winners at %.0f%% of the file)", 100 * val[c ".draw_at"]) : ""
        row("Daily cleanup with draw, " label[i] " entries" at, ms(val[c ".real_time"]),
            "bare scan " ms(val[s ".real_time"]), times(r), target, met)
    }
    c5 = "BM_DailyCleanup/100000.real_time"; c6 = "BM_DailyCleanup/1000000.real_time"
    s5 = "BM_BareScan/100000.real_time"; s6 = "BM_BareScan/1000000.real_time"
    if (has(c5) && has(c6) && has(s5) && has(s6)) {
        r = val[c6] / val[c5]
        row("Daily cleanup, 10^6 against 10^5 entries", times(r),
            "bare scan " times(val[s6] / val[s5]), times(r / (val[s6] / val[s5])),
            "at most 12 x", verdict(r <= 12))
    }
    for (i = 1; i <= 4; i++) {
        c = "BM_DailyCleanup/" sizes[i]
        if (!has(c ".peak_rss")) continue
        row("Peak memory (ru_maxrss), cleanup of " label[i] " entries", mib(val[c ".peak_rss"]),
            "board before filling " mib(val[c ".base_rss"]),
            times(val[c ".peak_rss"] / val[c ".base_rss"]), "at most 64 MiB",
            verdict(val[c ".peak_rss"] <= 64 * 1048576))
    }
    for (i = 1; i <= 4; i++) {
        n = sizes[i]
        c = "BM_DailyCleanup/" n ".file_bytes"
        b = "BM_BareFile/" n ".file_bytes"
        if (!has(c) || !has(b)) continue
        row("Player file on disk per entry, " label[i] " entries", sprintf("%.1f B", val[c] / n),
            sprintf("bare table %.1f B", val[b] / n), times(val[c] / val[b]), "at most 256 B",
            verdict(val[c] / n <= 256))
    }
    p = "BM_Purchase_median.real_time"
    t = "BM_BareThreeFileCommit_median.real_time"
    d = "BM_Fdatasync_median.real_time"
    if (has(p) && has(t)) {
        row("One durable purchase (on_input, median)", ms(val[p]),
            "bare 3-file commit " ms(val[t]), times(val[p] / val[t]), "at most 1.3 x",
            verdict(val[p] / val[t] <= 1.3))
    }
    if (has(p) && has(d))
        row("One durable purchase (on_input, median)", ms(val[p]), "one fdatasync " ms(val[d]),
            times(val[p] / val[d]), "-", "-")
    split("1 16 64 256", ks, " ")
    if (has_lg("buy", 1, 0)) {
        one = lg("buy", 1, 0, "rate")
        for (i = 1; i <= 4; i++) {
            k = ks[i]
            if (!has_lg("buy", k, 0)) continue
            rate = lg("buy", k, 0, "rate")
            row(k " caller(s) buying: durable purchases per second", sprintf("%.0f /s", rate),
                sprintf("1 caller %.0f /s", one), times(rate / one),
                k == 64 ? "at least 3 x" : "-", k == 64 ? verdict(rate / one >= 3) : "-")
        }
    }
    if (has_lg("buy", 1, 0) && has(p)) {
        for (i = 1; i <= 4; i++) {
            k = ks[i]
            if (!has_lg("buy", k, 0)) continue
            row(k " caller(s) buying: purchase reply p50 / p99",
                ms(lg("buy", k, 0, "p50")) " / " ms(lg("buy", k, 0, "p99")),
                "in-process purchase " ms(val[p]), times(lg("buy", k, 0, "p99") / val[p]) " (p99)",
                "-", "-")
        }
    }
    if (has_lg("view", 1, 0)) {
        base = lg("view", 1, 0, "p50")
        for (think = 0; think <= 100; think += 100) {
            for (i = 1; i <= 4; i++) {
                k = ks[i]
                if (!has_lg("view", k, think)) continue
                how = think == 0 ? "back to back" : "thinking ~" think " ms"
                p99 = lg("view", k, think, "p99")
                row(k " caller(s) viewing the status, " how ": p50 / p99",
                    ms(lg("view", k, think, "p50")) " / " ms(p99), "1 caller p50 " ms(base),
                    times(p99 / base) " (p99)", k == 256 ? "p99 under 5 ms" : "-",
                    k == 256 ? verdict(p99 < 5) : "-")
            }
        }
    }
    if (has("dump_served_s") && has("dump_stopped_s")) {
        range = sprintf(" (%.1f to %.1f s)", val["dump_served_s_min"], val["dump_served_s_max"])
        row("records dump of " val["dump_entries"] " entries through the server" range,
            sprintf("%.1f s", val["dump_served_s"]), sprintf("server stopped %.1f s", val["dump_stopped_s"]),
            times(val["dump_served_s"] / val["dump_stopped_s"]), "-", "-")
        row("Server's peak memory (VmHWM) after those dumps", mib(val["dump_peak_after"]),
            "before them " mib(val["dump_peak_before"]),
            times(val["dump_peak_after"] / val["dump_peak_before"]), "-", "-")
    }
    if (has("dumpload.during.p99") && has("dumpload.idle.p50"))
        row("1 caller viewing the status while dumps run: p50 / p99",
            ms(val["dumpload.during.p50"]) " / " ms(val["dumpload.during.p99"]),
            "idle board p50 / p99 " ms(val["dumpload.idle.p50"]) " / " ms(val["dumpload.idle.p99"]),
            times(val["dumpload.during.p99"] / val["dumpload.idle.p99"]) " (p99)", "-", "-")
    if (has("idle_rss_1024") && has("idle_rss_1"))
        row("Idle board with 1,024 lines: VmRSS", mib(val["idle_rss_1024"]),
            "1 line " mib(val["idle_rss_1"]), times(val["idle_rss_1024"] / val["idle_rss_1"]),
            "at most 32 MiB", verdict(val["idle_rss_1024"] <= 32 * 1048576))
    if (has("entries_on_disk")) {
        same = val["purchases_confirmed"] == val["entries_on_disk"]
        printf "\nPurchases the callers saw confirmed: %d; entries in QUENDPLY.DAT afterwards: %d%s.\n",
            val["purchases_confirmed"], val["entries_on_disk"], same ? "" : " (**they differ**)"
        if (!same) missed++
    }
    printf "\nTargets missed: %d.\n", missed
}
