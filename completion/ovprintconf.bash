# bash completion for ovprintconf_<model>                      -*- shell-script -*-
#
# Offers the options and the modes after the program name, the options after
# a complete pair, the choices an option accepts after it, the options and
# keys after --get, the options after --reset and --choices, and file names
# after -rcfile. Everything it offers it asks the command being completed:
# the mode words from --help, the options and choices from --choices (so it
# offers exactly what the tool accepts for its model and hides what the tool
# hides), the keys from --show; one or two runs of the tool for each Tab.
# Its answer is only ever compared as text: no item becomes a bash word or
# subscript.

# Sets COMPREPLY to the words after $1 that start with it.
_ovprintconf_filter()
{
    local cur=$1 word
    shift
    COMPREPLY=()
    for word; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
    return 0
}

# The same for the words after $3 and the lines of the tool's answer to
# "$2 --choices [$3]": the options, or the choices option $3 accepts. Only
# lines that look like the tool's own names (printable ASCII, as its table
# has them) are offered: whatever else the program prints, escape sequences
# included, never reaches the terminal.
_ovprintconf_offer()
{
    local cur=$1 cmd=$2 name=$3
    shift 3
    local -a answer names=()
    if [[ -n $name ]]; then
        mapfile -t answer < <("$cmd" --choices "$name" 2>/dev/null)
    else
        mapfile -t answer < <("$cmd" --choices 2>/dev/null)
    fi
    local LC_ALL=C line printable='^[-A-Za-z0-9][ -~]*$'
    for line in "${answer[@]}"; do
        ((${#line} <= 64)) && [[ $line =~ $printable ]] && names+=("$line")
    done
    _ovprintconf_filter "$cur" "$@" "${names[@]}"
}

# Prints the program to ask for the command word $1: the one the shell runs
# for it. A bare name is looked up in PATH. A path the user typed is run
# only when it is absolute, or when it names the very file PATH finds under
# its name: Tab must not run a program that merely lies in the current
# directory, which the user may not trust and has not chosen to run.
_ovprintconf_program()
{
    local cmd=$1 found
    [[ $cmd == \~/* ]] && cmd=$HOME/${cmd#\~/}
    case $cmd in
        /*) ;;
        */*)
            found=$(type -P -- "${cmd##*/}") && [[ $found -ef $cmd ]] || return 1
            cmd=$found
            ;;
        *) cmd=$(type -P -- "$cmd") || return 1 ;;
    esac
    printf '%s\n' "$cmd"
}

_ovprintconf()
{
    local cur prev words cword
    _init_completion -n = || return

    local cmd=${words[0]}
    [[ ${cmd##*/} == *ovprintconf_* ]] || return

    if [[ $prev == -rcfile ]] && ((cword >= 2)); then
        _filedir
        return
    fi
    cmd=$(_ovprintconf_program "$cmd") || return 0
    if ((cword == 1)); then
        # The mode words as the tool's --help lists them, one a line.
        local -a modes=()
        local line
        while IFS= read -r line; do
            [[ $line =~ ^\ \ (--[a-z-]+)\  ]] && modes+=("${BASH_REMATCH[1]}")
        done < <("$cmd" --help 2>/dev/null)
        _ovprintconf_offer "$cur" "$cmd" '' -rcfile "${modes[@]}"
        return
    fi
    # A mode in the first place shifts or replaces the option/value pairs.
    local shift=0
    case ${words[1]} in
        --help | --version) return ;;
        --show | --json)
            ((cword % 2 == 0)) && _ovprintconf_filter "$cur" -rcfile
            return
            ;;
        --choices)
            ((cword == 2)) && _ovprintconf_offer "$cur" "$cmd" ''
            return
            ;;
        --get)
            if ((cword == 2)); then
                # Keys as well as options: the keys as --show names them
                # ("-md/Media: ..."), when there are settings to show.
                local -a keys=()
                local line
                [[ $cur != -* ]] && while IFS= read -r line; do
                    [[ $line =~ ^-[^/]+/([A-Za-z0-9]+): ]] && keys+=("${BASH_REMATCH[1]}")
                done < <("$cmd" --show 2>/dev/null)
                _ovprintconf_offer "$cur" "$cmd" '' "${keys[@]}"
            elif ((cword % 2 == 1)); then
                _ovprintconf_filter "$cur" -rcfile
            fi
            return
            ;;
        --reset)
            _ovprintconf_offer "$cur" "$cmd" '' -rcfile
            return
            ;;
        --dry-run)
            if ((cword == 2)); then
                _ovprintconf_offer "$cur" "$cmd" '' -rcfile --reset
                return
            fi
            if [[ ${words[2]} == --reset ]]; then
                _ovprintconf_offer "$cur" "$cmd" '' -rcfile
                return
            fi
            shift=1
            ;;
    esac
    if (((cword - shift) % 2 == 1)); then
        _ovprintconf_offer "$cur" "$cmd" '' -rcfile
        return
    fi
    # The value of an option: what the tool accepts for it. A word that is
    # no option gets nothing (the tool says so on its standard error).
    [[ $prev == -* ]] && _ovprintconf_offer "$cur" "$cmd" "$prev"
    return 0
} &&
    {
        # The models installed on this system, and the command this file was
        # loaded for (bash-completion sources it with that as $1).
        mapfile -t _ovprintconf_commands < <(compgen -c ovprintconf_ | sort -u)
        [[ ${1-} == *ovprintconf_* ]] && _ovprintconf_commands+=("${1##*/}")
        complete -F _ovprintconf ovprintconf "${_ovprintconf_commands[@]}"
        unset _ovprintconf_commands
    }

# ex: filetype=sh
