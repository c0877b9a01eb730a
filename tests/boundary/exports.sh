#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the dynamic symbols the
# installed programs define: libquendril.so exactly its init and bind
# routines; quendril-board none of the board's own (what the C++ runtime
# shares with the program may stay).
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
module=$(nm -D --defined-only "$prefix/lib/quendril/libquendril.so" | awk '{print $3}' | sort)
expected=$(printf '%s\n' _INIT__LUMBOLA quendril_bind_host)
if [ "$module" != "$expected" ]; then
  echo "libquendril.so exports:"; echo "$module"; exit 1
fi
own=$(nm -D --defined-only -C "$prefix/bin/quendril-board" | awk '{$1=$2=""; print}' |
  grep -E 'board::|quendril|records|_INIT__|HostApi' || true)
if [ -n "$own" ]; then
  echo "quendril-board exports its own symbols:"; echo "$own"; exit 1
fi
echo "libquendril.so exports 2 symbols; quendril-board exports none of its own"
