#!/usr/bin/env bash
# Runs the README's blocks in order, as a newcomer types them, from the
# first one up to and including the one that opens the man page, in one
# shell; then checks that what they promise works in that shell: the tab
# completion offers a model's choices and the man page names the demo's
# driver root. The fresh-machine check runs it on the machine the README's
# first block makes, as root and as a user.
# usage: readme_first_hour.sh [README]   (from the top of the clone)
# Lines of console blocks with a "# " prompt are root's: a user's run leaves
# them to root, who has run them already. The clone's own line
# (<repository>) is not run: this is the clone.
set -euo pipefail
readme=${1:-README.md}
[[ -f $readme && -f Makefile ]] || { echo "readme_first_hour.sh: run it from the top of the clone" >&2; exit 2; }

commands=()
in_block='' kind='' last=0
while IFS= read -r line; do
    if [[ -z $in_block ]]; then
        case $line in
        '```console' | '```sh') in_block=1 kind=${line#'```'} ;;
        esac
        continue
    fi
    if [[ $line == '```' ]]; then
        in_block=''
        ((last)) && break
        continue
    fi
    [[ $line == *'man -l '* ]] && last=1
    if [[ $kind == console ]]; then
        case $line in
        '# '*)
            if ((EUID != 0)); then
                echo "root's, not run as a user: ${line#'# '}"
                continue
            fi
            command=${line#'# '} ;;
        '$ '*) command=${line#'$ '} ;;
        *) continue ;;  # what a command prints
        esac
    else
        [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
        command=$line
    fi
    if [[ $command == *'<repository>'* ]]; then
        echo "not run, this is the clone: $command"
        continue
    fi
    commands+=("$command")
done <"$readme"
((last)) || { echo "readme_first_hour.sh: no block of $readme opens the man page" >&2; exit 1; }

script=$(mktemp)
trap 'rm -f "$script"' EXIT
{
    for command in "${commands[@]}"; do
        printf 'printf "+ %%s\\n" %q\n' "$command"
        printf '%s || { echo "readme_first_hour.sh: failed with status $?: "%q >&2; exit 1; }\n' "$command" "$command"
    done
    # What the blocks promise, in the shell they ran in. Tab on
    # "ovprintconf_tk201 -feed T" as bash calls the completion: Tray1 alone,
    # since the tk201 hides Tray2.
    cat <<'EOF'
complete -p ovprintconf_tk201 | grep -q -- '-F _ovprintconf' ||
    { echo "readme_first_hour.sh: no completion for ovprintconf_tk201" >&2; exit 1; }
COMP_LINE='ovprintconf_tk201 -feed T' COMP_WORDS=(ovprintconf_tk201 -feed T) COMP_CWORD=2
COMP_POINT=${#COMP_LINE}
_ovprintconf ovprintconf_tk201 T -feed
[[ ${COMPREPLY[*]-} == Tray1 ]] ||
    { echo "readme_first_hour.sh: Tab after -feed T offered '${COMPREPLY[*]-}', not Tray1" >&2; exit 1; }
echo "tab completion: ovprintconf_tk201 -feed T -> ${COMPREPLY[*]}"
grep -qF -- "$PWD/build-demo/demo/opt/orvane" build-demo/man/ovprintconf.1 ||
    { echo "readme_first_hour.sh: the demo's man page does not name its driver root" >&2; exit 1; }
echo "man page: names the driver root $PWD/build-demo/demo/opt/orvane"
EOF
} >"$script"
bash "$script"
echo "readme_first_hour.sh: the README's blocks up to the man page work, in order"
