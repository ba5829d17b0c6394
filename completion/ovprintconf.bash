# bash completion for ovprintconf_<model>                      -*- shell-script -*-
#
# Everything it offers it asks the command being completed, with the words
# typed so far: "ovprintconf_<model> --complete WORD...". The tool answers
# with what may stand in the last word (mode words, options, the choices an
# option accepts for its model, keys), one per line, or "<PATH>" where a
# file name goes; it hides what the tool hides. One run of the tool for
# each Tab, and no other process. Its answer is only ever compared as text: no item becomes a
# bash word or subscript.

# Sets cmd to the program to ask for the command word $1: the one the
# shell runs for it, found without a subshell. A bare name is looked up in
# PATH once, into the shell's own table of commands (BASH_CMDS, which a new
# PATH empties): each later Tab on the command finds it there. A path the
# user typed is run only when it is absolute, or when it names the very
# file PATH finds under its name: Tab must not run a program that merely
# lies in the current directory, which the user may not trust and has not
# chosen to run.
_ovprintconf_program()
{
    local word=$1 name
    [[ $word == \~/* ]] && word=$HOME/${word#\~/}
    case $word in
        /*) cmd=$word ;;
        */*)
            name=${word##*/}
            _ovprintconf_in_path "$name" && [[ ${BASH_CMDS[$name]} -ef $word ]] || return 1
            cmd=${BASH_CMDS[$name]}
            ;;
        *)
            _ovprintconf_in_path "$word" || return 1
            cmd=${BASH_CMDS[$word]}
            ;;
    esac
}

# True when the shell's table holds the program PATH finds for $1, after
# looking it up there if it did not yet.
_ovprintconf_in_path()
{
    [[ -n ${BASH_CMDS[$1]-} ]] || hash -- "$1" 2>/dev/null
}

_ovprintconf()
{
    # The words so far, "=" kept inside a word. bash-completion's helper
    # that only joins the words is enough where it has one: the whole of
    # _get_comp_words_by_ref (or _init_completion) makes a Tab cost half as
    # much again as the tool's own run.
    local cur words cword
    if declare -F __reassemble_comp_words_by_ref >/dev/null; then
        __reassemble_comp_words_by_ref '=' words cword
        cur=${words[cword]}
    else
        _get_comp_words_by_ref -n = cur words cword || return
    fi

    local cmd=${words[0]}
    [[ ${cmd##*/} == *ovprintconf_* ]] || return
    _ovprintconf_program "$cmd" || return 0

    local -a answer
    mapfile -t answer < <("$cmd" --complete "${words[@]:1:cword}" 2>/dev/null)
    COMPREPLY=()
    # Only lines that look like the tool's own names (printable ASCII, as
    # its table has them) are offered: whatever else the program prints,
    # escape sequences included, never reaches the terminal.
    local LC_ALL=C line
    for line in "${answer[@]}"; do
        if [[ $line == '<PATH>' ]]; then
            _filedir
            return 0
        fi
        ((${#line} <= 64)) && [[ $line == [-A-Za-z0-9]* && $line != *[!\ -~]* && $line == "$cur"* ]] &&
            COMPREPLY+=("$line")
    done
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
