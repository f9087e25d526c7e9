# bash completion for qevban: commands, each command's options, --kind
# values, and file names for the operands.

_qevban() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    local commands="show find purge rewrite export import ban unban"
    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -*) ;;
            *) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        elif [[ $prev == help ]]; then
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands help" -- "$cur"))
        fi
        return 0
    fi

    local options
    case $command in
        show) options="--json --now" ;;
        find) options="--exact --column --count" ;;
        purge) options="--now --dry-run --output" ;;
        rewrite) options="" ;;
        export) options="--utc --output" ;;
        import) options="" ;;
        ban) options="--for --name --ip --reason --admin --now --dry-run --output" ;;
        unban) options="--now --dry-run --output" ;;
        help) COMPREPLY=($(compgen -W "$commands" -- "$cur")); return 0 ;;
        *) return 0 ;;
    esac
    options="$options --kind --help"

    case $prev in
        --kind)
            COMPREPLY=($(compgen -W "list log" -- "$cur"))
            return 0
            ;;
        --output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0
            ;;
        --now | --column | --for | --name | --ip | --reason | --admin)
            return 0
            ;;
    esac
    if [[ $cur == --kind=* ]]; then
        COMPREPLY=($(compgen -P --kind= -W "list log" -- "${cur#--kind=}"))
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
    return 0
}

complete -o filenames -o bashdefault -F _qevban qevban
