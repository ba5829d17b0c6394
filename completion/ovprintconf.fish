# fish completion for ovprintconf_<model>, registered when fish starts for
# every model command found on PATH.
#
# As the bash completion does, it asks the command being completed, with
# the words typed so far: "ovprintconf_<model> --complete WORD...". The
# tool answers with what may stand in the last word, one per line, or
# "<PATH>" where a file name goes. Its answer is only ever offered as
# plain text.

# Only a shell that completes needs it: a fish script starts about 2 ms
# sooner without the look along PATH below.
status is-interactive; or exit

function __ovprintconf_complete
    set -l words (commandline -opc) (commandline -ct)
    set -l cmd $words[1]
    string match -q -- '*ovprintconf_*' (string replace -r '.*/' '' -- $cmd); or return
    string match -q -- '~/*' $cmd; and set cmd $HOME/(string sub -s 3 -- $cmd)
    # A path the user typed is run only when it is absolute, or when it
    # names the very file PATH finds under its name: Tab must not run a
    # program that merely lies in the current directory.
    switch $cmd
        case '/*'
        case '*/*'
            set -l found (command -s -- (string replace -r '.*/' '' -- $cmd)); or return
            test (path resolve -- $found) = (path resolve -- $cmd); or return
            set cmd $found
        case '*'
            set cmd (command -s -- $cmd); or return
    end
    # Only lines that look like the tool's own names (printable ASCII, as
    # its table has them) are offered.
    for line in ($cmd --complete $words[2..-1] 2>/dev/null)
        if test "$line" = '<PATH>'
            __fish_complete_path (commandline -ct)
            return
        end
        test (string length -- "$line") -le 64
        and string match -qr -- '^[-A-Za-z0-9][ -~]*$' "$line"
        and printf '%s\n' $line
    end
end

function __ovprintconf_register
    complete -c ovprintconf -f -a '(__ovprintconf_complete)'
    for dir in $PATH
        for command in $dir/ovprintconf_*
            test -x $command
            and complete -c (string replace -r '.*/' '' -- $command) -f -a '(__ovprintconf_complete)'
        end
    end
end
__ovprintconf_register
functions -e __ovprintconf_register
