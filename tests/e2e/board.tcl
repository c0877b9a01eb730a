# Shared by the end-to-end scripts: a real `quendril-board serve` on a free
# port in a temporary data directory, real telnet callers, and the command
# line. Everything a script does is logged; any mismatch prints the
# transcript and fails. On every exit the server is killed and the
# temporary directory removed.
package require Expect

if {[llength $argv] != 2} {
    puts stderr "usage: [info script] QUENDRIL-BOARD LIBQUENDRIL"
    exit 2
}
lassign $argv board library
foreach f [list $board $library] {
    if {![file exists $f]} {
        puts stderr "FAIL: $f is not built"
        exit 1
    }
}

set timeout 20
log_user 0
set env(TERM) vt100
set tmp [exec mktemp -d]
set data $tmp/var
set transcript $tmp/transcript.log
log_file -noappend $transcript
set server_pid ""
set server ""

proc cleanup {} {
    global server_pid tmp
    if {$server_pid ne ""} {
        catch {exec kill -KILL $server_pid}
    }
    catch {file delete -force $tmp}
}
exit -onexit cleanup
trap {exit 1} {SIGINT SIGTERM SIGHUP}

proc note {text} {
    send_log "\n=== $text\n"
}

proc fail {why} {
    global transcript server server_pid
    if {$server_pid ne ""} {
        catch {
            expect -i $server -timeout 0 -re {.+} {
                send_log "\n=== the server said:\n$expect_out(0,string)"
            }
        }
    }
    log_file
    puts stderr "FAIL: $why\n--- transcript ---"
    if {[file exists $transcript]} {
        set f [open $transcript]
        puts stderr [read $f]
        close $f
    }
    puts stderr "--- end of transcript ---\nFAIL: $why"
    exit 1
}

# A port nobody listens on at this moment.
proc free_port {} {
    set s [socket -server {} -myaddr 127.0.0.1 0]
    set port [lindex [fconfigure $s -sockname] 2]
    close $s
    return $port
}

# Starts the server on a free port; retries when another process took it.
proc start_server {args} {
    global board data server server_pid port
    for {set try 0} {$try < 5} {incr try} {
        set port [free_port]
        note "serve on port $port"
        set server_pid [spawn -noecho $board serve --data $data --port $port --no-ssh --no-web {*}$args]
        set server $spawn_id
        expect -i $server -re {serving .* with \d+ lines\r\n} {
            return
        } "cannot listen" {
            catch {wait -i $server}
            set server_pid ""
        } timeout {
            fail "the server did not start"
        } eof {
            fail "the server stopped at start"
        }
    }
    fail "no free port found"
}

# SIGTERM; the server must end by itself with status 0 and no sanitizer report.
proc stop_server {} {
    global server server_pid
    note "SIGTERM to the server"
    exec kill -TERM $server_pid
    expect -i $server "shutting down" {} timeout {fail "no shutdown message"} eof {}
    expect -i $server -re {(ERROR: AddressSanitizer|runtime error|LeakSanitizer)} {
        fail "sanitizer report from the server"
    } eof {} timeout {
        fail "the server did not stop after SIGTERM"
    }
    set status [wait -i $server]
    set server_pid ""
    if {[lindex $status 3] != 0} {
        fail "the server ended with status [lindex $status 3]"
    }
}

# Runs `quendril-board --data DIR ARGS...`; fails unless the exit status is
# `want`. Returns standard output. `-stdin TEXT` feeds TEXT as input.
proc cli {args} {
    global board data tmp
    set want 0
    set input ""
    while {[string match -* [lindex $args 0]]} {
        switch -- [lindex $args 0] {
            -status {set want [lindex $args 1]}
            -stdin {set input [lindex $args 1]}
            default {break}
        }
        set args [lrange $args 2 end]
    }
    note "quendril-board $args"
    set rc [catch {exec $board --data $data {*}$args << $input 2> $tmp/cli.err} out opts]
    set status 0
    if {$rc != 0} {
        set code [dict get $opts -errorcode]
        if {[lindex $code 0] eq "CHILDSTATUS"} {
            set status [lindex $code 2]
            regsub {\n?child process exited abnormally$} $out {} out
        } else {
            fail "quendril-board $args: $out"
        }
    }
    set f [open $tmp/cli.err]
    set err [read $f]
    close $f
    foreach line [split $out \n] {
        if {[string length $line] > 100} {set line "[string range $line 0 99]..."}
        send_log "$line\n"
    }
    send_log $err
    if {$status != $want} {
        fail "quendril-board $args: status $status, wanted $want: $err"
    }
    return $out
}

proc must_contain {text pattern what} {
    if {![regexp -- $pattern $text]} {
        fail "$what: no match for {$pattern} in {$text}"
    }
}

proc must_not_contain {text pattern what} {
    if {[regexp -- $pattern $text]} {
        fail "$what: unexpected match for {$pattern} in {$text}"
    }
}

# A telnet caller; returns its spawn id.
proc call_board {} {
    global port
    note "telnet 127.0.0.1 $port"
    spawn -noecho telnet 127.0.0.1 $port
    return $spawn_id
}

# Everything the callers received, for checks across a whole visit.
set received ""

proc heard {text} {
    global received
    append received $text
    send_log $text
}

# What caller `id` sent that no pattern matched yet, for the transcript.
proc unheard {id} {
    expect -i $id -timeout 0 -re {.+} {
        heard $expect_out(0,string)
    }
}

# Waits for `text` from caller `id`; returns what came before it and the text.
proc saw {id text what} {
    expect -i $id -exact $text {
        heard $expect_out(buffer)
        return $expect_out(buffer)
    } timeout {
        unheard $id
        fail "$what: timed out waiting for {$text}"
    } eof {
        heard $expect_out(buffer)
        fail "$what: the connection closed before {$text}"
    }
}

# Like saw, with a regular expression; returns the first group.
proc saw_re {id pattern what} {
    expect -i $id -re $pattern {
        heard $expect_out(buffer)
        return $expect_out(1,string)
    } timeout {
        unheard $id
        fail "$what: timed out waiting for {$pattern}"
    } eof {
        heard $expect_out(buffer)
        fail "$what: the connection closed before {$pattern}"
    }
}

proc type {id text} {
    send_log "<typed: $text>\n"
    send -i $id -- "$text\r"
}

# The board must close the connection of caller `id`.
proc closed {id what} {
    expect -i $id eof {
        heard $expect_out(buffer)
    } timeout {
        unheard $id
        fail "$what: the connection stayed open"
    }
    catch {close -i $id}
    catch {wait -i $id}
}

# Logs on with user-id and password; returns at the main menu.
proc log_on {id user password} {
    saw $id "User-ID: " "$user logs on"
    type $id $user
    saw $id "Password: " "$user logs on"
    type $id $password
    saw $id "Select: " "$user reaches the main menu"
}

# The hex of a text, as `records dump` shows a record's bytes.
proc hex {text} {
    binary scan $text H* h
    return $h
}
