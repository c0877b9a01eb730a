# The table of scripts/bench from the figures of one run: "KEY VALUE" lines
# (bench/gbench_keys.awk, bench/server_bench.sh, bench/line_bench.sh), "loadgen ..." lines and
# "cleanupload ..." lines. Each figure is set against a floor measured in the
# same run; the ratio is figure / floor (for rates, rate / floor rate). A key
# given by several processes is shown as its median with the range; its ratio
# is the median and range of each process's figure over the floor of the
# process beside it (the i-th figure with the i-th floor).

function ms(v) { return v >= 100 ? sprintf("%.0f ms", v) : v >= 1 ? sprintf("%.2f ms", v) : sprintf("%.3f ms", v) }
function mib(v) { return sprintf("%.1f MiB", v / 1048576) }
function times(v) { return sprintf("%.2f x", v) }
function has(k) { return k in runs }
function verdict(ok) { return ok ? "yes" : "**no**" }
function row(figure, measured, floor, ratio, target, met) {
    printf "| %s | %s | %s | %s | %s | %s |\n", figure, measured, floor, ratio, target, met
    if (met == "**no**") missed++
}
# Sorts s[1..n] in place (n is small: one value per process).
function sort_values(s, n,    i, j, t) {
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && s[j - 1] > s[j]; j--) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
}
# Median of s[1..n], sorted; the lower middle for an even n, as loadgen's.
function middle(s, n) { return s[int((n + 1) / 2)] }
# Median, least and greatest value of key k, in MED, LO, HI.
function spread(k,    s, i, n) {
    n = runs[k]
    for (i = 1; i <= n; i++) s[i] = all[k, i]
    sort_values(s, n)
    MED = middle(s, n); LO = s[1]; HI = s[n]
}
# The same for the ratios of key a's i-th value over key b's i-th value.
function ratio_spread(a, b,    s, i, n) {
    n = runs[a] < runs[b] ? runs[a] : runs[b]
    for (i = 1; i <= n; i++) s[i] = all[a, i] / all[b, i]
    sort_values(s, n)
    MED = middle(s, n); LO = s[1]; HI = s[n]
    return n
}
function with_range(text_med, text_lo, text_hi, n) {
    return n > 1 ? text_med " (" text_lo " to " text_hi ")" : text_med
}
# "468 ms (455 ms to 480 ms)" for key k.
function ms_of(k) { spread(k); return with_range(ms(MED), ms(LO), ms(HI), runs[k]) }
function mib_of(k) { spread(k); return with_range(mib(MED), mib(LO), mib(HI), runs[k]) }
# The ratio cell of a over b; RATIO holds the median afterwards.
function ratio_of(a, b,    n) {
    n = ratio_spread(a, b)
    RATIO = MED
    return with_range(times(MED), sprintf("%.2f", LO), sprintf("%.2f", HI), n)
}
function lg(mode, k, think, field) { return val["loadgen", mode, k, think, field] }
function has_lg(mode, k, think) { return ("loadgen" SUBSEP mode SUBSEP k SUBSEP think SUBSEP "rate") in val }
function p99_cell(mode, k, think,    lo, hi) {
    lo = lg(mode, k, think, "p99_lo"); hi = lg(mode, k, think, "p99_hi")
    return ms(lg(mode, k, think, "p50")) " / " ms(lg(mode, k, think, "p99")) \
        (hi > lo ? " (rounds' p99 " ms(lo) " to " ms(hi) ")" : "")
}

$1 == "loadgen" {
    split("rate p50 p99 replies purchases p99_lo p99_hi", f, " ")
    for (i = 1; i <= 7; i++) val["loadgen", $2, $3, $4, f[i]] = $(i + 4)
    next
}
$1 == "cleanupload" {
    cl++
    cl_p50[cl] = $6; cl_p99[cl] = $7; cl_replies[cl] = $8; cl_callers = $3
    next
}
$1 == "walload" {
    split("rate p50 p99 replies purchases p99_lo p99_hi", f, " ")
    for (i = 1; i <= 7; i++) val["walload", $2, $4, f[i]] = $(i + 5)
    next
}
NF >= 2 { runs[$1]++; all[$1, runs[$1]] = $2; val[$1] = $2 }

END {
    print "| Figure | Measured | Floor (same run) | Ratio | Target | Met |"
    print "|---|---|---|---|---|---|"
    split("1000 10000 100000 1000000 10000000", sizes, " ")
    split("10^3 10^4 10^5 10^6 10^7", label, " ")
    for (i = 1; i <= 5; i++) {
        n = sizes[i]
        c = "BM_DailyCleanup/" n
        s = "BM_BareScan/" n
        if (!has(c ".real_time") || !has(s ".real_time")) continue
        big = n >= 1000000
        at = ""
        if (has(c ".draw_at")) {
            spread(c ".draw_at")
            at = sprintf(" (winners at %.0f%% of the file)", 100 * MED)
        }
        ratio = ratio_of(c ".real_time", s ".real_time")
        row("Daily cleanup with draw, " label[i] " entries" at, ms_of(c ".real_time"),
            "bare scan " ms_of(s ".real_time"), ratio, big ? "at most 1.5 x" : "-",
            big ? verdict(RATIO <= 1.5) : "-")
    }
    p6 = "BM_BarePartsSteps/1000000.real_time"
    c6 = "BM_DailyCleanup/1000000.real_time"
    s6 = "BM_BareScan/1000000.real_time"
    if (has(p6) && has(s6)) {
        row("The draw's own steps on bare SQLite (count, walk to the middle, reset), 10^6 entries",
            ms_of(p6), "bare scan " ms_of(s6), ratio_of(p6, s6), "-", "-")
        if (has(c6))
            row("Daily cleanup with draw against those bare steps, 10^6 entries", ms_of(c6),
                "bare steps " ms_of(p6), ratio_of(c6, p6), "-", "-")
    }
    c5 = "BM_DailyCleanup/100000.real_time"; s5 = "BM_BareScan/100000.real_time"
    if (has(c5) && has(c6) && has(s5) && has(s6)) {
        spread(c6); c6m = MED; spread(c5); c5m = MED
        spread(s6); s6m = MED; spread(s5); s5m = MED
        r = c6m / c5m
        row("Daily cleanup, 10^6 against 10^5 entries (medians)", times(r),
            "bare scan " times(s6m / s5m), times(r / (s6m / s5m)), "at most 12 x", verdict(r <= 12))
    }
    for (i = 1; i <= 5; i++) {
        c = "BM_DailyCleanup/" sizes[i]
        if (!has(c ".peak_rss")) continue
        spread(c ".peak_rss"); peak = HI
        row("Peak memory (ru_maxrss), cleanup of " label[i] " entries", mib_of(c ".peak_rss"),
            "board before filling " mib_of(c ".base_rss"), ratio_of(c ".peak_rss", c ".base_rss"),
            "at most 64 MiB", verdict(peak <= 64 * 1048576))
    }
    for (i = 1; i <= 5; i++) {
        n = sizes[i]
        c = "BM_DailyCleanup/" n ".file_bytes"
        b = "BM_BareFile/" n ".file_bytes"
        if (!has(c) || !has(b)) continue
        spread(c); cm = MED
        row("Player file on disk per entry, " label[i] " entries", sprintf("%.1f B", cm / n),
            sprintf("bare table %.1f B", val[b] / n), times(cm / val[b]), "at most 256 B",
            verdict(cm / n <= 256))
    }
    p = "BM_Purchase_median.real_time"
    t = "BM_BareThreeFileCommit_median.real_time"
    w = "BM_BareWalCommit_median.real_time"
    d = "BM_Fdatasync_median.real_time"
    if (has(p) && has(d)) {
        ratio = ratio_of(p, d)
        row("One durable purchase (on_input)", ms_of(p), "one fdatasync " ms_of(d), ratio,
            "at most 2 x", verdict(RATIO <= 2))
    }
    if (has(p) && has(w)) {
        ratio = ratio_of(p, w)
        row("One durable purchase (on_input)", ms_of(p),
            "bare WAL commit, one file " ms_of(w), ratio, "at most 1.3 x", verdict(RATIO <= 1.3))
    }
    if (has(p) && has(t))
        row("One durable purchase (on_input)", ms_of(p), "bare 3-file commit " ms_of(t),
            ratio_of(p, t), "-", "-")
    if (has(w) && has(d))
        row("Bare WAL commit of the same three tables", ms_of(w), "one fdatasync " ms_of(d),
            ratio_of(w, d), "-", "-")
    split("BM_StatusFull BM_StatusJsonFull", sf, " ")
    split("BM_StatusToday BM_StatusJsonToday", st, " ")
    split("GET /status (HTML)|GET /status.json", sn, "|")
    for (i = 1; i <= 2; i++) {
        sfk = sf[i] "_median.real_time"; t = st[i] "_median.real_time"
        if (!has(sfk) || !has(t)) continue
        spread(sfk); full_hi = HI
        ratio = ratio_of(sfk, t)
        row("One " sn[i] " answered as the front end does, full board (1,024 callers, 168 h of " \
                "logons, a raffle with 20 draws and 30 days), in process", ms_of(sfk),
            "today's page (no raffle) " ms_of(t), ratio, "under 1 ms", verdict(full_hi < 1))
    }
    split("1 16 64 256 1024", ks, " ")
    if (has_lg("buy", 1, 0)) {
        one = lg("buy", 1, 0, "rate")
        for (i = 1; i <= 5; i++) {
            k = ks[i]
            if (!has_lg("buy", k, 0)) continue
            rate = lg("buy", k, 0, "rate")
            row(k " caller(s) buying: durable purchases per second", sprintf("%.0f /s", rate),
                sprintf("1 caller %.0f /s", one), times(rate / one),
                k == 64 ? "at least 10 x" : "-", k == 64 ? verdict(rate / one >= 10) : "-")
        }
    }
    if (has_lg("buy", 1, 0) && has(d)) {
        spread(d); dm = MED
        p50 = lg("buy", 1, 0, "p50")
        row("One telnet caller buying: purchase reply p50 against one fdatasync", ms(p50),
            "one fdatasync " ms(dm), times(p50 / dm), "at most 2 x", verdict(p50 / dm <= 2))
    }
    if (has_lg("buy", 1024, 0))
        row("1024 callers buying: durable purchases per second",
            sprintf("%.0f /s", lg("buy", 1024, 0, "rate")), "-", "-", "at least 60000 /s",
            verdict(lg("buy", 1024, 0, "rate") >= 60000))
    if (has_lg("buy", 1, 0) && has(p)) {
        spread(p); pm = MED
        for (i = 1; i <= 5; i++) {
            k = ks[i]
            if (!has_lg("buy", k, 0)) continue
            p99 = lg("buy", k, 0, "p99")
            row(k " caller(s) buying: purchase reply p50 / p99", p99_cell("buy", k, 0),
                "in-process purchase " ms(pm), times(p99 / pm) " (p99)",
                k == 1024 ? "p99 at most 15 ms" : "-", k == 1024 ? verdict(p99 <= 15) : "-")
        }
    }
    if (has_lg("view", 1, 0)) {
        base = lg("view", 1, 0, "p50")
        for (think = 0; think <= 100; think += 100) {
            for (i = 1; i <= 5; i++) {
                k = ks[i]
                if (!has_lg("view", k, think)) continue
                how = think == 0 ? "back to back" : "thinking ~" think " ms"
                p99 = lg("view", k, think, "p99")
                row(k " caller(s) viewing the status, " how ": p50 / p99", p99_cell("view", k, think),
                    "1 caller p50 " ms(base), times(p99 / base) " (p99)",
                    k == 256 ? "p99 under 5 ms" : "-", k == 256 ? verdict(p99 < 5) : "-")
            }
        }
    }
    if (cl > 0) {
        for (i = 1; i <= cl; i++) { s99[i] = cl_p99[i]; s50[i] = cl_p50[i] }
        sort_values(s99, cl); sort_values(s50, cl)
        m99 = middle(s99, cl)
        floor = has_lg("view", cl_callers, 0) ? "the same callers, no cleanup, p99 " \
            ms(lg("view", cl_callers, 0, "p99")) : "-"
        ratio = has_lg("view", cl_callers, 0) ? times(m99 / lg("view", cl_callers, 0, "p99")) " (p99)" : "-"
        row(cl_callers " callers viewing the status back to back during a cleanup of " \
            val["cleanupload_entries"] " entries: p50 / p99, median of " cl " rounds",
            with_range(ms(middle(s50, cl)) " / " ms(m99), "p99 " ms(s99[1]), ms(s99[cl]), cl),
            floor, ratio, "p99 at most 50 ms", verdict(m99 <= 50))
    }
    if (has("cleanupweb_during_status_p99") && has("cleanupweb_idle_status_p99")) {
        spread("cleanupweb_during_status_p99"); web_m99 = MED
        row("GET /status by 8 monitors, each every 5 ms (new connections), during that cleanup: p99, median of " \
            runs["cleanupweb_during_status_p99"] " rounds",
            ms_of("cleanupweb_during_status_p99"), "the idle board, p99 " ms_of("cleanupweb_idle_status_p99"),
            ratio_of("cleanupweb_during_status_p99", "cleanupweb_idle_status_p99") " (p99)",
            "p99 at most 5 ms", verdict(web_m99 <= 5))
    }
    if (has("cleanupecho_during_echo_p99") && has("cleanupecho_idle_echo_p99")) {
        spread("cleanupecho_during_echo_p99"); echo_m99 = MED
        row("Keystroke echo of 16 telnet callers typing at the User-ID prompt during that cleanup: p99, median of " \
            runs["cleanupecho_during_echo_p99"] " rounds",
            ms_of("cleanupecho_during_echo_p99"), "the idle board, p99 " ms_of("cleanupecho_idle_echo_p99"),
            ratio_of("cleanupecho_during_echo_p99", "cleanupecho_idle_echo_p99") " (p99)",
            "p99 at most 10 ms", verdict(echo_m99 <= 10))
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
    if (has("dumpview_during_p99") && has("dumpview_idle_p99")) {
        row("1 caller viewing the status while a dump runs: p99, median of " runs["dumpview_during_p99"] " dumps",
            ms_of("dumpview_during_p99"), "no dump, p99 " ms_of("dumpview_idle_p99"),
            ratio_of("dumpview_during_p99", "dumpview_idle_p99") " (p99)", "-", "-")
    }
    if (has("buys_per_s_ssh") && has("buys_per_s_telnet"))
        row(val["ssh_callers"] " SSH callers buying beside as many telnet callers: purchases",
            sprintf("%.0f /s", val["buys_per_s_ssh"]),
            sprintf("telnet %.0f /s", val["buys_per_s_telnet"]), times(val["ssh_over_telnet"]),
            "at least 0.5 x", verdict(val["ssh_over_telnet"] >= 0.5))
    if (has("buys_per_s_ssh_alone") && has("buys_per_s_telnet_alone"))
        row("The same " val["ssh_callers"] " SSH callers buying alone, against as many telnet callers alone",
            sprintf("%.0f /s", val["buys_per_s_ssh_alone"]),
            sprintf("telnet alone %.0f /s", val["buys_per_s_telnet_alone"]),
            times(val["ssh_alone_over_telnet_alone"]), "at least 0.9 x",
            verdict(val["ssh_alone_over_telnet_alone"] >= 0.9))
    if (has("logon_ms_ssh_median") && has("logon_ms_telnet_median"))
        row("Logon over SSH, connect to main menu: median / p90",
            ms(val["logon_ms_ssh_median"]) " / " ms(val["logon_ms_ssh_p90"]),
            "telnet " ms(val["logon_ms_telnet_median"]) " / " ms(val["logon_ms_telnet_p90"]),
            times(val["logon_ms_ssh_median"] / val["logon_ms_telnet_median"]), "-", "-")
    if (has("web.buys_per_s_web") && has("web.buys_per_s_telnet")) {
        row(val["web.web_callers"] " web callers (WebSocket) buying beside as many telnet callers: purchases",
            sprintf("%.0f /s", val["web.buys_per_s_web"]),
            sprintf("telnet %.0f /s", val["web.buys_per_s_telnet"]), times(val["web.web_over_telnet"]),
            "at least 0.8 x", verdict(val["web.web_over_telnet"] >= 0.8))
        both = val["web.buys_per_s_web"] + val["web.buys_per_s_telnet"]
        row("The same " val["web.web_callers"] " web callers buying alone: purchases",
            sprintf("%.0f /s", val["web.buys_per_s_web_alone"]),
            sprintf("both kinds together %.0f /s", both),
            times(val["web.buys_per_s_web_alone"] / both), "-", "-")
        if (has("web.buys_per_s_telnet_alone"))
            row("The same " val["web.web_callers"] " web callers buying alone, against as many telnet callers alone",
                sprintf("%.0f /s", val["web.buys_per_s_web_alone"]),
                sprintf("telnet alone %.0f /s", val["web.buys_per_s_telnet_alone"]),
                times(val["web.web_alone_over_telnet_alone"]), "at least 0.9 x",
                verdict(val["web.web_alone_over_telnet_alone"] >= 0.9))
    }
    if (has("web.logon_ms_web_median") && has("web.logon_ms_telnet_median"))
        row("Logon over the WebSocket, connect to main menu: median / p90",
            ms(val["web.logon_ms_web_median"]) " / " ms(val["web.logon_ms_web_p90"]),
            "telnet " ms(val["web.logon_ms_telnet_median"]) " / " ms(val["web.logon_ms_telnet_p90"]),
            times(val["web.logon_ms_web_median"] / val["web.logon_ms_telnet_median"]), "-", "-")
    if (has("web.status_ms_idle_p99")) {
        failed = val["web.status_failed"]
        split("both alone", phase, " ")
        split(val["web.web_callers"] " web and " val["web.web_callers"] " telnet callers buy|" \
              val["web.web_callers"] " web callers buy alone", during, "|")
        for (i = 1; i <= 2; i++) {
            p = "web.status_ms_" phase[i]
            if (!has(p "_p99")) continue
            row("GET /status on the web port, one every 5 ms, while " during[i] ": p50 / p99 (" \
                    val[p "_count"] " answers" (failed > 0 ? ", " failed " failed in the run" : "") ")",
                ms(val[p "_p50"]) " / " ms(val[p "_p99"]),
                "idle board " ms(val["web.status_ms_idle_p50"]) " / " ms(val["web.status_ms_idle_p99"]),
                times(val[p "_p99"] / val["web.status_ms_idle_p99"]) " (p99)", "p99 under 5 ms",
                verdict(val[p "_p99"] < 5 && failed == 0))
            q = "web.today.status_ms_" phase[i]
            if (!has(q "_p99")) continue
            row("The same polls while " during[i] ": the full page (20 draws, 30 days) against " \
                    "today's page (a board with no raffle history, same run): p50 / p99",
                ms(val[p "_p50"]) " / " ms(val[p "_p99"]),
                "today's page " ms(val[q "_p50"]) " / " ms(val[q "_p99"]),
                times(val[p "_p99"] / val[q "_p99"]) " (p99)", "-", "-")
        }
    }
    if (has("burst_on") && has("burst_peak_floor")) {
        spread("burst_on"); on_lo = LO
        row(val["burst_callers"] " telnet logons at once: got on, of " runs["burst_on"] " rounds",
            with_range(MED, LO, HI, runs["burst_on"]), val["burst_callers"] " callers",
            times(MED / val["burst_callers"]), "all " val["burst_callers"],
            verdict(on_lo == val["burst_callers"]))
        spread("burst_peak"); peak_hi = HI
        row("The board's peak memory (VmHWM) after that burst", mib_of("burst_peak"),
            "after one logon " mib_of("burst_peak_floor"), ratio_of("burst_peak", "burst_peak_floor"),
            "at most 160 MiB", verdict(peak_hi <= 160 * 1048576))
    }
    if (has("wal.thread.peak_bytes") && has("wal.inline.peak_bytes")) {
        limit = 64 * 1048576
        for (i = 1; i <= 2; i++) {
            m = i == 1 ? "thread" : "inline"
            how = i == 1 ? "checkpoint thread" : "QUENDRIL_INLINE_CHECKPOINTS=1"
            row("board.db-wal's peak size, 64 callers buying for " \
                    val["walload", m, 64, "replies"] " purchases (" how ")",
                mib(val["wal." m ".peak_bytes"]), "journal size limit " mib(limit),
                times(val["wal." m ".peak_bytes"] / limit), "at most the limit",
                verdict(val["wal." m ".peak_bytes"] <= limit))
        }
        for (i = 1; i <= 3; i++) {
            k = i == 1 ? 1 : i == 2 ? 64 : 1024
            if (!(("walload" SUBSEP "thread" SUBSEP k SUBSEP "rate") in val)) continue
            rt = val["walload", "thread", k, "rate"]; ri = val["walload", "inline", k, "rate"]
            row(k " caller(s) buying, checkpoint thread: purchases per second", sprintf("%.0f /s", rt),
                sprintf("inline checkpoints %.0f /s", ri), times(rt / ri), "-", "-")
        }
    }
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
