# What an installation holds. Sourced by the install tests.

# expected_files HAS_QUIVVEL HAS_RENDER [PYTHON_MODULE]: every file an installation should
# hold, one path relative to the prefix a line, sorted. The metainfo file is written with its id
# as ID. PYTHON_MODULE is the Python module's path, when it is built and installed.
expected_files() {
    local has_quivvel=$1 has_render=$2 python_module=${3:-}
    {
        if [ -n "$python_module" ]; then
            echo "$python_module"
            echo "$(dirname "$python_module")/quivvel.pyi"
            echo share/doc/python3-quivvel/changelog.Debian.gz
            echo share/doc/python3-quivvel/copyright
            echo share/lintian/overrides/python3-quivvel
        fi
        if [ "$has_quivvel" = 1 ]; then
            echo bin/quivvel
            printf '%s\n' bin/quivvel-explorer share/applications/quivvel-explorer.desktop \
                share/man/man1/quivvel-explorer.1.gz \
                share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/quivvel-explorer.png
        fi
        if [ "$has_render" = 1 ]; then
            echo bin/quivvel-render
            echo share/man/man1/quivvel-render.1.gz
            echo share/bash-completion/completions/quivvel-render
            echo share/fish/vendor_completions.d/quivvel-render.fish
            echo share/zsh/vendor-completions/_quivvel-render
        fi
        printf '%s\n' \
            share/applications/quivvel.desktop \
            share/doc/quivvel/COPYING \
            share/doc/quivvel/README.md \
            share/doc/quivvel/docs/{architecture,building,clusters,explorer,python,rendering,window}.md \
            share/doc/quivvel/copyright \
            share/icons/hicolor/16x16/apps/quivvel.png \
            share/icons/hicolor/32x32/apps/quivvel.png \
            share/icons/hicolor/48x48/apps/quivvel.png \
            share/icons/hicolor/256x256/apps/quivvel.png \
            share/man/man1/quivvel.1.gz \
            share/metainfo/ID.metainfo.xml \
            share/quivvel/gnushort.txt
    } | LC_ALL=C sort
}

# metainfo_id FILE: the text of the component's <id> element.
metainfo_id() {
    sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$1" | head -n 1
}

# png_size FILE: "WIDTHxHEIGHT" from the PNG header.
png_size() {
    local words
    read -r -a words < <(od -A n -t u1 -j 16 -N 8 "$1")
    echo "$(((words[0] << 24) | (words[1] << 16) | (words[2] << 8) | words[3]))x$(((words[4] << 24) | (words[5] << 16) | (words[6] << 8) | words[7]))"
}
