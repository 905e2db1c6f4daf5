#!/usr/bin/env bash
# The output of flush_host with piped input: both runs' prompts and greetings, in code page 936.
set -euo pipefail
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t CP936; }
expected=$(gbk "名字？你好，甲。名字？你好，乙。"; echo x)
actual=$(gbk $'甲\n乙\n' | "$1"; echo x)
if [ "$actual" != "$expected" ]; then
    echo "FAIL: output was: ${actual%x}" | iconv -f CP936 -t UTF-8
    exit 1
fi
