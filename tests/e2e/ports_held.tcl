# Holds the board's default ports (2323, 2222, 8080) with listeners of its
# own, as other programs on a machine may, and runs the command given beside
# them: its status is this script's. A port someone else holds already is
# held all the same.
if {[llength $argv] == 0} {
    puts stderr "usage: [info script] COMMAND..."
    exit 2
}
foreach port {2323 2222 8080} {
    if {[catch {socket -server {apply {{s args} {close $s}}} -myaddr 127.0.0.1 $port} why]} {
        puts "port $port: held already ($why)"
    }
}
if {[catch {exec {*}$argv >@stdout 2>@stderr} why options]} {
    set code [dict get $options -errorcode]
    if {[lindex $code 0] eq "CHILDSTATUS"} {exit [lindex $code 2]}
    puts stderr $why
    exit 1
}
exit 0
