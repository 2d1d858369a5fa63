# zsh zsh_matches.zsh FPATH_DIR OUTPUT_FILE LINE: the matches zsh offers for LINE, one a line.
# Fails, saying so, when the shell does not answer within the time below.
zmodload zsh/zpty zsh/zselect
fdir=$1 out=$2 line=$3
: > $out
# The shell answers in well under a second; a minute only on a machine that is far too busy.
limit=60
deadline=$((SECONDS + limit))

zpty z zsh -f -i
master=$REPLY

# await WORD: reads the shell's output until WORD appears. What prints it spells it with two
# quotes in the middle, so that the shell's echo of a typed command does not match.
# zpty closes the terminal once the shell has ended (zpty -t would block instead).
await() {
    local seen= chunk
    while [[ $seen != *$1* ]]; do
        if ((SECONDS >= deadline)) || [[ ! -e /proc/$$/fd/$master ]]; then
            print -u2 "FAIL: zsh ended or gave no $1 for '$line' within $limit s;" \
                "its last output: ${(q)seen[-300,-1]}"
            zpty -d z
            exit 1
        fi
        zselect -t 50 -r $master
        zpty -rt z chunk && seen+=$chunk
    done
}

# Emacs keys whatever EDITOR says, and no question before a long list of matches: a question
# would take the keys meant for what follows.
zpty -w z "PS1='' ; bindkey -e ; LISTMAX=100000"
zpty -w z "fpath=($fdir \$fpath) ; autoload -Uz compinit ; compinit -u -D"
zpty -w z "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a __hits; builtin compadd -A __hits \"\$@\"; print -rl -- \$__hits >> $out; builtin compadd \"\$@\"; }"
# Ctrl+X M prints the end marker. The line editor reads keys in order, so it runs only once the
# completion that Tab started has ended. It is a key of the line editor's own, not a command
# line: keys that arrive before the editor takes the terminal wait in the terminal's line
# buffer, where a line-kill key such as Ctrl+U would erase them.
zpty -w z "quivvel-done() { print -n DONE''-QUIVVEL } ; zle -N quivvel-done ; bindkey '^Xm' quivvel-done"
zpty -w z "print READY''-QUIVVEL"
await READY-QUIVVEL
zpty -w -n z "$line"$'\t\C-xm'
await DONE-QUIVVEL
zpty -d z
sort -u $out
