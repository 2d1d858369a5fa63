# zsh complete.zsh FPATH_DIR OUTPUT_FILE LINE: the matches zsh offers for LINE, one a line.
zmodload zsh/zpty
fdir=$1 out=$2 line=$3
: > $out
zpty z zsh -f -i
zpty -w z "PS1='' ; fpath=($fdir \$fpath) ; autoload -Uz compinit ; compinit -u -D"
zpty -w z "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a __hits; builtin compadd -A __hits \"\$@\"; print -rl -- \$__hits >> $out; builtin compadd \"\$@\"; }"
zpty -w z "print READY"
zpty -r z ignored '*READY*'
zpty -w -n z "$line"$'\t'
sleep 1
zpty -d z
sort -u $out
