# Reading a desktop entry the way a menu does. Sourced by the install tests.

# desktop_value KEY FILE: the value of KEY in the [Desktop Entry] group, with the string
# escapes (\s \n \t \r \\) undone. Fails when the key is missing.
desktop_value() {
    local key=$1 file=$2 line group='' raw=''
    local found=0
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
            '['*']') group=$line ;;
            "$key="*)
                if [ "$group" = '[Desktop Entry]' ]; then
                    raw=${line#"$key="}
                    found=1
                fi
                ;;
        esac
    done <"$file"
    if [ "$found" -ne 1 ]; then
        echo "no $key in the [Desktop Entry] group of $file" >&2
        return 1
    fi
    local out='' char i=0
    while [ "$i" -lt "${#raw}" ]; do
        char=${raw:i:1}
        if [ "$char" = '\' ] && [ $((i + 1)) -lt "${#raw}" ]; then
            i=$((i + 1))
            case ${raw:i:1} in
                s) out+=' ' ;;
                n) out+=$'\n' ;;
                t) out+=$'\t' ;;
                r) out+=$'\r' ;;
                '\') out+='\' ;;
                *) out+="\\${raw:i:1}" ;;
            esac
        else
            out+=$char
        fi
        i=$((i + 1))
    done
    printf '%s' "$out"
}

# desktop_exec_argv FILE: fills the array EXEC_ARGV with the command line of the entry's Exec
# key: arguments split at blanks, double-quoted ones unquoted (\" \` \$ \\ inside), field codes
# dropped since nothing is opened with the program, %% made %.
desktop_exec_argv() {
    local exec
    exec=$(desktop_value Exec "$1") || return 1
    EXEC_ARGV=()
    local arg='' have_arg=0 quoted=0 char i=0
    while [ "$i" -lt "${#exec}" ]; do
        char=${exec:i:1}
        if [ "$quoted" -eq 1 ]; then
            case $char in
                '"') quoted=0 ;;
                '\')
                    i=$((i + 1))
                    arg+=${exec:i:1}
                    ;;
                *) arg+=$char ;;
            esac
        else
            case $char in
                ' ')
                    if [ "$have_arg" -eq 1 ]; then
                        EXEC_ARGV+=("$arg")
                    fi
                    arg='' have_arg=0
                    ;;
                '"') quoted=1 have_arg=1 ;;
                '%')
                    i=$((i + 1))
                    if [ "${exec:i:1}" = '%' ]; then
                        arg+='%' have_arg=1
                    fi
                    ;;
                *) arg+=$char have_arg=1 ;;
            esac
        fi
        i=$((i + 1))
    done
    if [ "$quoted" -eq 1 ]; then
        echo "unbalanced quote in Exec of $1" >&2
        return 1
    fi
    if [ "$have_arg" -eq 1 ]; then
        EXEC_ARGV+=("$arg")
    fi
}
